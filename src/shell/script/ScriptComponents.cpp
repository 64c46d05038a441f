/*
 * Describes the script host's component types: for each one its name, its base and the fields a
 * JSON object template may set. The four property kinds share the Injection helper, which checks
 * the shape of the record and leaves the value to a converter for the kind. Input of the wrong
 * shape throws std::invalid_argument. Register passes the list to a component registry, and
 * BindComponents in the script bindings builds Lua fields from the same list, so a field added
 * here shows up in both.
 */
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
using engine::Describe;

// The message quotes the offending JSON: the number 5 gives "expected a string, got 5".
std::string String(const json& v) {
    if (!v.is_string()) throw std::invalid_argument("expected a string, got " + v.dump());
    return v.get<std::string>();
}

// {"name": "...", "value": ...} or null; `value` converts the value.
template <class P, class F>
engine::ComponentDescription Injection(const char* typeName, F value) {
    // The reader is stored in the description and runs after this function has returned, so it
    // captures the converter by copy; a reference would dangle.
    return Describe<P, engine::Component>(typeName)
        .Read("Object",
              [value](P& p, const json& v, const Context& ctx) {
                  // Null clears a record set earlier, which turns the injection off.
                  if (v.is_null()) {
                      p.Object.reset();
                      return;
                  }
                  // The check for "name" has to come before the lookup below: v is const, and
                  // operator[] on a const object is undefined for a missing key.
                  if (!v.is_object() || !v.contains("name"))
                      throw std::invalid_argument("expected null or an object with \"name\" and \"value\"");
                  // The record is completed before it is assigned, so when a conversion throws,
                  // the component keeps its previous Object.
                  typename P::Injection record;
                  record.name = String(v["name"]);
                  // A missing "value" is converted as null. So {"name": "icon"} gives a texture
                  // property a null texture under "icon", while a number property refuses it.
                  record.value = value(v.contains("value") ? v["value"] : json(), ctx);
                  p.Object = std::move(record);
              })
        .Doc("{\"name\": field of the script table, \"value\": what is put there}, or null");
}

}  // namespace

std::vector<engine::ComponentDescription> ScriptComponents::Descriptions() {
    using engine::Behaviour;
    std::vector<engine::ComponentDescription> out;
    out.push_back(Describe<LuaBehaviour, Behaviour>("LuaBehaviour")
                      .Doc("Binds a script class to its scene object and relays the life cycle to it.")
                      .Field("LuaFilePath", &LuaBehaviour::LuaFilePath)
                      .Field("LuaClassName", &LuaBehaviour::LuaClassName));

    // Integers and fractions both pass and become a double, so 3 is stored as 3.0; null, bools and
    // numeric strings are refused.
    out.push_back(Injection<LuaNumberProperty>("LuaNumberProperty", [](const json& v, const Context&) {
        if (!v.is_number()) throw std::invalid_argument("value: expected a number");
        return v.get<double>();
    }));
    out.push_back(Injection<LuaStringProperty>("LuaStringProperty",
                                               [](const json& v, const Context&) -> std::optional<std::string> {
                                                   // Null and "" stay distinct: null leaves the
                                                   // optional empty, "" stores an empty string.
                                                   if (v.is_null()) return std::nullopt;
                                                   return String(v);
                                               }));
    out.push_back(Injection<LuaSceneObjectProperty>(
        "LuaSceneObjectProperty", [](const json& v, const Context& ctx) -> engine::Ref<engine::SceneObject> {
            if (v.is_null()) return nullptr;
            std::string path = String(v);
            engine::SceneObject* o = ctx.ResolveObject(path);
            // Null is the way to ask for no object; a path that finds nothing is an error, so a
            // mistyped path shows up when the template is read.
            if (!o) throw std::invalid_argument("value: no object \"" + path + "\" in the template");
            return o;
        }));
    // A texture is named by its path below the assets folder and comes from
    // the template's bundle or one it depends on (the packer adds that dependency).
    out.push_back(Injection<LuaTextureProperty>(
        "LuaTextureProperty", [](const json& v, const Context& ctx) -> std::shared_ptr<engine::Texture> {
            if (v.is_null()) return nullptr;
            std::string path = String(v);
            std::shared_ptr<engine::Texture> texture;
            try {
                // The cast gives null when the asset is not a texture, so a wrong type ends in the
                // same error as a missing asset.
                texture = std::dynamic_pointer_cast<engine::Texture>(
                    engine::AssetFieldContext::Resolve(ctx, path, engine::AssetType::Texture));
            } catch (const std::invalid_argument& e) {
                // Rethrown to put "value: " in front, as in the other converters' messages.
                throw std::invalid_argument(std::string("value: ") + e.what());
            }
            if (!texture)
                throw std::invalid_argument("value: no texture \"" + path +
                                            "\" in the template's bundle or the bundles it depends on");
            return texture;
        }));

    out.push_back(Describe<AnimEventCallLua, Behaviour>("AnimEventCallLua")
                      .Doc("Relays animation events to the scripts' event dispatch while active.")
                      .Field("LuaEventKey", &AnimEventCallLua::LuaEventKey)
                      .Field("active", &AnimEventCallLua::active));
    out.push_back(Describe<UIEvent, Behaviour>("UIEvent")
                      .Doc("Relays a widget's event to the scripts under a name and tag.")
                      .Field("eventName", &UIEvent::eventName)
                      .Field("eventTag", &UIEvent::eventTag));
    out.push_back(Describe<UITextIdToString, Behaviour>("UITextIdToString")
                      .Doc("Fills the object's text with the localised text of an id.")
                      .Field("textId", &UITextIdToString::textId)
                      .Doc("0: none, the text stays as it is."));
    // No fields from here on, but the entries are still needed: they put the types in the list
    // that Register hands over. Scripts assign the callbacks at run time instead.
    out.push_back(Describe<LifecycleCallback, Behaviour>("LifecycleCallback"));
    out.push_back(Describe<LifecycleListener, Behaviour>("LifecycleListener"));
    out.push_back(Describe<ColliderEnterTrigger, Behaviour>("ColliderEnterTrigger"));
    out.push_back(Describe<ColliderLeaveTrigger, Behaviour>("ColliderLeaveTrigger"));
    out.push_back(Describe<ReporterLuaInputMessageReceiver, Behaviour>("ReporterLuaInputMessageReceiver"));
    return out;
}

void ScriptComponents::Register(engine::ComponentRegistry& registry) { registry.Add(Descriptions()); }
