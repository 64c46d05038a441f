// Script access to engine/core: Application, Object, SceneObject,
// Component and the described core component types with their methods.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bind/Class.h"
#include "bind/DescribedClass.h"
#include "bind/engine/EngineBindings.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Animator.h"
#include "engine/core/Cloner.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StateMachineBehaviour.h"
#include "engine/core/World.h"

namespace bindings {

namespace {

using engine::Component;
using engine::SceneObject;

// Look-ups by type name go through the world's descriptions, so a base's
// name ("Graphic") finds the types made from it.
Component* ComponentOn(const SceneObject& o, std::string_view name) {
    // The registry comes from the object's own world, so no world has to be passed in.
    const engine::ComponentRegistry& types = o.GetWorld().Components();
    // The first match in the order of Components() wins; the caller gets a plain pointer while the
    // object keeps ownership.
    for (const auto& c : o.Components())
        if (types.Matches(*c, name)) return c.get();
    // No match is an ordinary result, not an error: null goes back to the caller, and
    // ComponentInChildren relies on it to go on searching.
    return nullptr;
}

// Searches depth first: the object itself, then each child's whole subtree in turn. With children
// A and B, a match on a grandchild below A is returned before one on B itself.
Component* ComponentInChildren(const SceneObject& o, std::string_view name, bool includeInactive) {
    // The test runs again at each level of the recursion, so an inactive object ends the search of
    // its whole branch, its own components included.
    if (!includeInactive && !o.ActiveInHierarchy()) return nullptr;
    if (Component* c = ComponentOn(o, name)) return c;
    // Children are reached through the transform, so an object without one ends the search here.
    if (!o.GetTransform()) return nullptr;
    for (engine::Transform* child : o.GetTransform()->Children())
        if (Component* c = ComponentInChildren(*child->GetSceneObject(), name, includeInactive)) return c;
    // Reached when neither this object nor its subtree has a match; the caller's loop then moves
    // on to the next sibling.
    return nullptr;
}

// Getters run at each script access and read the world at that moment, so scripts see the current
// frame's values, not those from binding time.
void BindApplication(lua_State* L, engine::World& world) {
    // The lambdas copy this pointer and are called long after this function has returned.
    engine::World* w = &world;
    // Quit without an argument exits with code 0. The frameTime and unscaledFrameTime properties
    // read the same fields as Time.deltaTime and Time.unscaledDeltaTime.
    Class<engine::Application>(L, "Application")
        .Static("Quit", [w](std::optional<int> code) { w->GetApplication().Quit(code.value_or(0)); })
        .StaticProperty("platform", [w] { return w->GetApplication().PlatformName(); })
        .StaticProperty("isMobilePlatform", [w] { return w->GetApplication().IsMobilePlatform(); })
        .StaticProperty("quitRequested", [w] { return w->GetApplication().QuitRequested(); })
        .StaticProperty("frameTime", [w] { return w->Time().deltaTime; })
        .StaticProperty("unscaledFrameTime", [w] { return w->Time().unscaledDeltaTime; })
        .StaticProperty("time", [w] { return w->Time().time; })
        .StaticProperty("frameCount", [w] { return w->Time().frameCount; })
        .StaticProperty("targetFrameRate", [w] { return w->GetApplication().TargetFrameRate(); },
                        [w](int fps) { w->GetApplication().SetTargetFrameRate(fps); })
        .Static("OpenURL", [w](std::string url) {
            // The log line must come first, because the next statement moves the string away.
            engine::Log::Info("Application.OpenURL: " + url);
            w->GetApplication().OpenURL(std::move(url));
        });

    // Only fixedDeltaTime and timeScale can be assigned, and both go through the world's setters
    // instead of writing the field. The realtimeSinceStartup property is served from unscaledTime.
    Class<engine::FrameTime>(L, "Time")
        .StaticProperty("time", [w] { return w->Time().time; })
        .StaticProperty("deltaTime", [w] { return w->Time().deltaTime; })
        .StaticProperty("unscaledDeltaTime", [w] { return w->Time().unscaledDeltaTime; })
        .StaticProperty("smoothDeltaTime", [w] { return w->Time().smoothDeltaTime; })
        .StaticProperty("fixedDeltaTime", [w] { return w->Time().fixedDeltaTime; },
                        [w](float step) { w->SetFixedDeltaTime(step); })
        .StaticProperty("timeScale", [w] { return w->Time().timeScale; }, [w](float scale) { w->SetTimeScale(scale); })
        .StaticProperty("frameCount", [w] { return w->Time().frameCount; })
        .StaticProperty("realtimeSinceStartup", [w] { return w->Time().unscaledTime; });
}

// Parameters are taken by value because the coroutine outlives the call that started it; a
// reference parameter could dangle once the wait begins.
engine::Routine<> DestroyLater(engine::Ref<engine::Object> object, double seconds) {
    co_await engine::WaitSeconds{seconds};
    // The object may have gone during the wait, so the Ref is asked again here and a null result
    // ends the routine quietly.
    if (engine::Object* o = object.get()) engine::Destroy(o);
}

// Destroys now or later: a missing, zero or negative delay acts at once, while 2.5 starts a
// routine that waits 2.5 seconds first. A null object is ignored.
void DestroyObject(engine::World& world, engine::Object* o, std::optional<double> delay) {
    if (o == nullptr) return;
    if (!delay || *delay <= 0) {
        engine::Destroy(o);
        return;
    }
    // The pointer is wrapped in a Ref before the routine starts, so that no raw pointer is kept
    // across the wait.
    world.Routines().Start(DestroyLater(engine::Ref<engine::Object>(o), *delay), o->Anchor());
}

// Collects all matches, where ComponentInChildren stops at the first. The order is the same: an
// object's own components, then each child's subtree.
std::vector<Component*> ComponentsOf(const SceneObject& o, std::string_view name, bool children, bool includeInactive) {
    std::vector<Component*> out;
    const engine::ComponentRegistry& types = o.GetWorld().Components();
    // The activity test applies only when children are searched: with children false, an inactive
    // object still lists its own components, whatever includeInactive says.
    if (!includeInactive && children && !o.ActiveInHierarchy()) return out;
    for (const auto& c : o.Components())
        if (types.Matches(*c, name)) out.push_back(c.get());
    if (children)
        for (engine::Transform* child : o.GetTransform()->Children()) {
            // Each level returns its own list, appended here, which keeps a child's matches
            // together and ahead of the next sibling's.
            auto below = ComponentsOf(*child->GetSceneObject(), name, true, includeInactive);
            out.insert(out.end(), below.begin(), below.end());
        }
    return out;
}

void BindTransform(lua_State* L) {
    using engine::Transform;
    // An omitted parent becomes null, and keepWorldPlacement defaults to false.
    Class<Transform>(L, "Transform")
        .Method("SetParent", [](Transform& t, std::optional<Transform*> parent, std::optional<bool> keepWorldPlacement) {
            t.SetParent(parent.value_or(nullptr), keepWorldPlacement.value_or(false));
        })
        .Method("GetChild", [](Transform& t, int index) {
            // Indices count from 0, unlike Lua's usual 1: with 3 children, 0 to 2 pass and 3
            // throws. The negative test comes first because casting -1 to size_t would give a huge
            // number.
            if (index < 0 || static_cast<std::size_t>(index) >= t.ChildCount())
                throw std::out_of_range("child index " + std::to_string(index) + " out of range (" +
                                        std::to_string(t.ChildCount()) + " children)");
            return t.GetChild(static_cast<std::size_t>(index));
        })
        .Method("Find", [](Transform& t, std::string_view path) { return t.Find(path); })
        .Method("IsChildOf", [](Transform& t, Transform* ancestor) { return ancestor && t.IsChildOf(ancestor); })
        .Property("siblingIndex", &Transform::GetSiblingIndex, &Transform::SetSiblingIndex)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Property("localToWorldMatrix", &Transform::LocalToWorldMatrix)
        .Property("worldToLocalMatrix", &Transform::WorldToLocalMatrix)
        .Property("sceneObject", &Transform::GetSceneObject);
}

void BindObjects(lua_State* L, engine::World& world) {
    engine::World* w = &world;
    // Object.Destroy takes no delay and acts at once; SceneObject.Destroy accepts one and goes
    // through DestroyObject.
    Class<engine::Object>(L, "Object")
        .Property("name", [](engine::Object& o) { return o.Name(); }, [](engine::Object& o, std::string n) { o.SetName(std::move(n)); })
        .Method("IsDestroyed", [](engine::Object& o) { return o.IsDestroyed(); })
        .Static("Destroy", [](engine::Object* o) {
            if (o) engine::Destroy(o);
        });

    Class<SceneObject>(L, "SceneObject")
        .Base<engine::Object>()
        .Property("activeSelf", &SceneObject::ActiveSelf)
        .Property("activeInHierarchy", &SceneObject::ActiveInHierarchy)
        .Method("SetActive", &SceneObject::SetActive)
        .Property("layer", &SceneObject::Layer, &SceneObject::SetLayer)
        .Property("tag", [](SceneObject& o) { return o.Tag(); }, [](SceneObject& o, std::string t) { o.SetTag(std::move(t)); })
        .Method("GetComponent", [](SceneObject& o, std::string_view name) { return ComponentOn(o, name); })
        .Method("GetComponentInChildren",
                [](SceneObject& o, std::string_view name, std::optional<bool> includeInactive) {
                    // Inactive branches are skipped unless the script asks for them; the same
                    // default holds for GetComponentsInChildren.
                    return ComponentInChildren(o, name, includeInactive.value_or(false));
                })
        .Method("AddComponent",
                [](SceneObject& o, std::string_view name) {
                    const engine::ComponentRegistry& types = o.GetWorld().Components();
                    // Checked before Create, so that a misspelt name reaches the script as an
                    // error quoting it. GetComponent, by contrast, answers an unknown name with
                    // null.
                    if (!types.Contains(name))
                        throw std::invalid_argument("no component type named '" + std::string(name) + "'");
                    return o.AddComponent(types.Create(name));
                })
        .Method("GetComponents", [](SceneObject& o, std::string_view name) { return ComponentsOf(o, name, false, true); })
        .Method("GetComponentsInChildren",
                [](SceneObject& o, std::string_view name, std::optional<bool> includeInactive) {
                    return ComponentsOf(o, name, true, includeInactive.value_or(false));
                })
        .Property("transform", &SceneObject::GetTransform)
        // Survives scene loads; a child takes its whole tree along.
        .Method("KeepAcrossScenes", [w](SceneObject& o) { w->MarkPersistent(o.GetTransform()->Root()->GetSceneObject()); })
        .Static("Find", [w](std::string_view nameOrPath) { return w->Find(nameOrPath); })
        .Static("New", [w](std::string name) { return w->CreateSceneObject(std::move(name)); })
        .Static("Clone",
                [](SceneObject* source, std::optional<engine::Transform*> parent, std::optional<bool> keepWorldPlacement) {
                    // Tested before the source is dereferenced below. This overload copies a live
                    // scene object; the next one, under the same name, instantiates a template
                    // into the world.
                    if (!source) throw std::invalid_argument("Clone: nothing to copy (nil)");
                    return engine::Cloner::Clone(*source, parent.value_or(nullptr), keepWorldPlacement.value_or(false));
                })
        .Static("Clone",
                [w](std::shared_ptr<engine::ObjectTemplate> original, std::optional<engine::Transform*> parentArg,
                    std::optional<bool> keepWorldPlacement) -> SceneObject* {
                    if (!original) throw std::invalid_argument("Clone: nothing to copy (nil)");
                    engine::Transform* parent = parentArg.value_or(nullptr);
                    // The parent is given at creation, so the root's local values already count
                    // relative to it when the block below reads them.
                    SceneObject* made = engine::Instantiate(*original, *w, parent);
                    // A template's root placement is relative to its parent; keeping the
                    // world placement means taking the template's values as world ones.
                    if (made && parent && keepWorldPlacement.value_or(false)) {
                        // Both values are copied before either setter runs, since setting a world
                        // position rewrites the local one. For a template root at (1,0,0) under an
                        // unrotated, unscaled parent at (10,0,0), the object starts at world
                        // (11,0,0) and ends at world (1,0,0), local (-9,0,0). Scale is left alone.
                        engine::Transform& t = *made->GetTransform();
                        engine::Vector3 p = t.localPosition;
                        engine::Quaternion r = t.localRotation;
                        t.SetPosition(p);
                        t.SetRotation(r);
                    }
                    return made;
                })
        .Static("Destroy", [w](engine::Object* o, std::optional<double> delaySeconds) { DestroyObject(*w, o, delaySeconds); });

    // The root descriptions are bound before the hand-written members of Component and Transform;
    // BindCore binds the remaining descriptions after this function returns.
    BindDescriptions(L, engine::CoreComponents::Roots());
    Class<Component>(L, "Component")
        .Property("sceneObject", &Component::GetSceneObject)
        .Property("transform", &Component::GetTransform);
    BindTransform(L);
}

void BindAnimator(lua_State* L) {
    using engine::Animator;
    using engine::AnimatorStateInfo;
    // Records handed to scripts are copies: read-only, so that a change is not mistaken for one to the animator.
    Class<AnimatorStateInfo>(L, "AnimatorStateInfo")
        .Property("name", [](AnimatorStateInfo& s) { return s.name; })
        .Property("nameHash", [](AnimatorStateInfo& s) { return s.nameHash; })
        .Property("normalizedTime", [](AnimatorStateInfo& s) { return s.normalizedTime; })
        .Property("length", [](AnimatorStateInfo& s) { return s.length; })
        .Property("loop", [](AnimatorStateInfo& s) { return s.loop; })
        .Method("IsName", [](AnimatorStateInfo& s, std::string_view name) { return s.IsName(name); });

    // Has no members of its own here; scripts reach those of Object through the base.
    Class<engine::StateMachineBehaviour>(L, "StateMachineBehaviour").Base<engine::Object>();

    Class<Animator>(L, "Animator")
        .Method("GetLayerIndex", &Animator::GetLayerIndex)
        .Method("GetLayerName", [](Animator& a, int layer) { return a.GetLayerName(layer); })
        .Method("HasState", [](Animator& a, std::string_view name, std::optional<int> layer) {
            // Scripts give the name first so that the layer can be omitted, while the engine takes
            // the layer first; the arguments are swapped here. The default is layer 0.
            return a.HasState(layer.value_or(0), name);
        })
        .Method("Play",
                [](Animator& a, std::string_view name, std::optional<int> layer, std::optional<float> time) {
                    // With only a name given, the state plays on layer 0 from time 0.
                    return a.Play(name, layer.value_or(0), time.value_or(0));
                })
        .Method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo)
        .Static("StringToHash", &Animator::StringToHash);
}

}  // namespace

// BindObjects registers Object and the root descriptions, so it runs ahead of the core
// descriptions.
void BindCore(lua_State* L, engine::World& world) {
    BindApplication(L, world);
    BindObjects(L, world);
    BindDescriptions(L, engine::CoreComponents::Descriptions());
    BindAnimator(L);
}

}  // namespace bindings
