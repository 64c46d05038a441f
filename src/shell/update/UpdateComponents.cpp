#include "shell/update/UpdateComponents.h"

#include <stdexcept>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "shell/update/ConfirmBox.h"
#include "shell/update/LoadingUI.h"

namespace {

using json = nlohmann::json;
using Type = engine::ComponentRegistry::Type;

std::string ObjectPath(const json& v) {
    if (!v.is_string()) throw std::invalid_argument("expected an object path, got " + v.dump());
    return v.get<std::string>();
}

engine::SceneObject& Resolve(const engine::FieldContext& ctx, const std::string& path) {
    engine::SceneObject* o = ctx.ResolveObject(path);
    if (!o) throw std::invalid_argument("no object \"" + path + "\" in the template");
    return *o;
}

// A field naming another object of the tree.
template <class Owner>
void ObjectField(Type& type, const char* name, engine::Ref<engine::SceneObject> Owner::*member) {
    type.fields[name] = [member](engine::Component& c, const json& v, const engine::FieldContext& ctx) {
        static_cast<Owner&>(c).*member = &Resolve(ctx, ObjectPath(v));
    };
}

// A field naming the `Target` component on another object of the tree. The
// object is checked at once; its component is looked up once the whole tree
// has its components, so a parent may point at its children's.
template <class Owner, class Target>
void ComponentField(Type& type, const char* name, const char* targetType, engine::Ref<Target> Owner::*member) {
    type.fields[name] = [member, name, targetType](engine::Component& c, const json& v,
                                                   const engine::FieldContext& ctx) {
        const std::string path = ObjectPath(v);
        engine::Ref<engine::SceneObject> object(&Resolve(ctx, path));
        ctx.AfterComponents(c, [member, name, targetType, path, object](engine::Component& self) {
            Target* target = object ? object->GetComponent<Target>() : nullptr;
            if (!target)
                throw std::invalid_argument(std::string(self.TypeName()) + "." + name + ": object \"" + path +
                                            "\" has no " + targetType);
            static_cast<Owner&>(self).*member = target;
        });
    };
}

}  // namespace

void UpdateComponents::Register(engine::ComponentRegistry& registry) {
    Type& loading = registry.Register<LoadingUI>("LoadingUI");
    ComponentField(loading, "progress", "Slider", &LoadingUI::progress);
    ComponentField(loading, "progressText", "Text", &LoadingUI::progressText);
    ComponentField(loading, "confirmBox", "ConfirmBox", &LoadingUI::confirmBox);

    Type& box = registry.Register<ConfirmBox>("ConfirmBox");
    ObjectField(box, "TwoButtonsGroup", &ConfirmBox::TwoButtonsGroup);
    ComponentField(box, "TwoButtonConfirm", "Button", &ConfirmBox::TwoButtonConfirm);
    ComponentField(box, "TwoButtonCancel", "Button", &ConfirmBox::TwoButtonCancel);
    ObjectField(box, "OneButtonGroup", &ConfirmBox::OneButtonGroup);
    ComponentField(box, "OneButtonConfirm", "Button", &ConfirmBox::OneButtonConfirm);
    ComponentField(box, "Title", "Text", &ConfirmBox::Title);
    ComponentField(box, "Body", "Text", &ConfirmBox::Body);
    ComponentField(box, "DoubleText1", "Text", &ConfirmBox::DoubleText1);
    ComponentField(box, "DoubleText2", "Text", &ConfirmBox::DoubleText2);
    ComponentField(box, "OneText", "Text", &ConfirmBox::OneText);
}
