#include "shell/script/ScriptComponents.h"

#include <stdexcept>
#include <string>

#include "engine/assets/AssetFieldContext.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "shell/script/AnimEventCallLua.h"
#include "shell/script/ColliderEnterTrigger.h"
#include "shell/script/ColliderLeaveTrigger.h"
#include "shell/script/LifecycleCallback.h"
#include "shell/script/LifecycleListener.h"
#include "shell/script/LuaBehaviour.h"
#include "shell/script/LuaNumberProperty.h"
#include "shell/script/LuaSceneObjectProperty.h"
#include "shell/script/LuaStringProperty.h"
#include "shell/script/LuaTextureProperty.h"
#include "shell/script/ReporterLuaInputMessageReceiver.h"
#include "shell/script/UIEvent.h"
#include "shell/script/UITextIdToString.h"

namespace {

using json = nlohmann::json;
using Context = engine::FieldContext;

std::string String(const json& v) {
    if (!v.is_string()) throw std::invalid_argument("expected a string");
    return v.get<std::string>();
}

bool Bool(const json& v) {
    if (!v.is_boolean()) throw std::invalid_argument("expected true or false");
    return v.get<bool>();
}

template <class T, class M>
void StringField(engine::ComponentRegistry::Type& type, const char* name, M T::*member) {
    type.fields[name] = [member](engine::Component& c, const json& v, const Context&) {
        static_cast<T&>(c).*member = String(v);
    };
}

// {"name": "...", "value": ...} or null; `value` converts the value.
template <class P, class F>
void InjectionField(engine::ComponentRegistry::Type& type, F value) {
    type.fields["Object"] = [value](engine::Component& c, const json& v, const Context& ctx) {
        auto& p = static_cast<P&>(c);
        if (v.is_null()) {
            p.Object.reset();
            return;
        }
        if (!v.is_object() || !v.contains("name"))
            throw std::invalid_argument("expected null or an object with \"name\" and \"value\"");
        typename P::Injection record;
        record.name = String(v["name"]);
        record.value = value(v.contains("value") ? v["value"] : json(), ctx);
        p.Object = std::move(record);
    };
}

}  // namespace

void ScriptComponents::Register(engine::ComponentRegistry& registry) {
    auto& behaviour = registry.Register<LuaBehaviour>("LuaBehaviour");
    StringField(behaviour, "LuaFilePath", &LuaBehaviour::LuaFilePath);
    StringField(behaviour, "LuaClassName", &LuaBehaviour::LuaClassName);

    InjectionField<LuaNumberProperty>(registry.Register<LuaNumberProperty>("LuaNumberProperty"),
                                      [](const json& v, const Context&) {
                                          if (!v.is_number()) throw std::invalid_argument("value: expected a number");
                                          return v.get<double>();
                                      });
    InjectionField<LuaStringProperty>(registry.Register<LuaStringProperty>("LuaStringProperty"),
                                      [](const json& v, const Context&) -> std::optional<std::string> {
                                          if (v.is_null()) return std::nullopt;
                                          return String(v);
                                      });
    InjectionField<LuaSceneObjectProperty>(
        registry.Register<LuaSceneObjectProperty>("LuaSceneObjectProperty"),
        [](const json& v, const Context& ctx) -> engine::Ref<engine::SceneObject> {
            if (v.is_null()) return nullptr;
            std::string path = String(v);
            engine::SceneObject* o = ctx.ResolveObject(path);
            if (!o) throw std::invalid_argument("value: no object \"" + path + "\" in the template");
            return o;
        });
    // A texture is named by its path below the assets folder and comes from
    // the template's bundle or one it depends on (the packer adds that dependency).
    InjectionField<LuaTextureProperty>(
        registry.Register<LuaTextureProperty>("LuaTextureProperty"),
        [](const json& v, const Context& ctx) -> std::shared_ptr<engine::Texture> {
            if (v.is_null()) return nullptr;
            std::string path = String(v);
            std::shared_ptr<engine::Texture> texture;
            try {
                texture = std::dynamic_pointer_cast<engine::Texture>(
                    engine::AssetFieldContext::Resolve(ctx, path, engine::AssetType::Texture));
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument(std::string("value: ") + e.what());
            }
            if (!texture)
                throw std::invalid_argument("value: no texture \"" + path +
                                            "\" in the template's bundle or the bundles it depends on");
            return texture;
        });

    auto& anim = registry.Register<AnimEventCallLua>("AnimEventCallLua");
    StringField(anim, "LuaEventKey", &AnimEventCallLua::LuaEventKey);
    anim.fields["active"] = [](engine::Component& c, const json& v, const Context&) {
        static_cast<AnimEventCallLua&>(c).active = Bool(v);
    };
    auto& ui = registry.Register<UIEvent>("UIEvent");
    StringField(ui, "eventName", &UIEvent::eventName);
    StringField(ui, "eventTag", &UIEvent::eventTag);

    registry.Register<UITextIdToString>("UITextIdToString").fields["textId"] =
        [](engine::Component& c, const json& v, const Context&) {
            if (!v.is_number_integer()) throw std::invalid_argument("expected an integer");
            static_cast<UITextIdToString&>(c).textId = v.get<std::int32_t>();
        };
    registry.Register<LifecycleCallback>("LifecycleCallback");
    registry.Register<LifecycleListener>("LifecycleListener");
    registry.Register<ColliderEnterTrigger>("ColliderEnterTrigger");
    registry.Register<ColliderLeaveTrigger>("ColliderLeaveTrigger");
    registry.Register<ReporterLuaInputMessageReceiver>("ReporterLuaInputMessageReceiver");
}
