#pragma once
// The engine instance: scenes, scene objects, the frame loop, time, routines.
//
// One frame, in order (each hook calls only the behaviours implementing it):
//   the input step (SetInputPass); begin-frame hooks; pending OnStart; physics steps at the fixed step
//   (OnPhysicsStep, physics hooks); the pointer-event pass (SetPointerPass);
//   pending OnStart; OnFrame; routines;
//   the layout pass (SetLayoutPass); OnAfterFrame; GUI pass (OnGui); end-of-frame waits; end-of-frame hooks;
//   destruction of everything destroyed during the frame.
#include <functional>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Clock.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FrameTime.h"
#include "engine/core/RoutineRunner.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

enum class FramePhase { BeginFrame, PhysicsStep, EndFrame };

class World {
public:
    explicit World(std::unique_ptr<Clock> clock = std::make_unique<FixedStepClock>(1.0f / 60.0f),
                   std::string startSceneName = "Start");
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects and scenes
    SceneObject* CreateSceneObject(std::string name, Transform* parent = nullptr);
    // Active objects only; "a/b/c" walks from a root named "a" (a leading '/' is allowed).
    SceneObject* Find(std::string_view nameOrPath) const;
    Scene& ActiveScene() const { return *scenes_[activeScene_]; }
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }
    Scene& PersistentScene() const { return *persistent_; }
    // Moves a root object to the scene that survives scene loads.
    void MarkPersistent(SceneObject* object);
    enum class LoadMode { Replace, Additive };
    // Replace destroys every object not marked persistent and leaves one new,
    // empty active scene; Additive adds an empty scene. Content is filled by the caller.
    Scene& NewScene(std::string name, LoadMode mode);
    void SetActiveScene(Scene& scene);
    Scene* FindScene(std::string_view name) const;
    // Marks a scene's objects destroyed and removes it at the end of the frame.
    bool UnloadScene(std::string_view name);

    // --- the frame loop
    void Step();
    // On quit: OnApplicationQuit to every behaviour, then everything is destroyed.
    void Shutdown();
    void SendApplicationFocus(bool focused);
    void SendApplicationPause(bool paused);

    const FrameTime& Time() const { return time_; }
    void SetTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
    void SetFixedDeltaTime(float step) { time_.fixedDeltaTime = step > 0 ? step : time_.fixedDeltaTime; }
    Clock& GetClock() const { return *clock_; }
    void SetClock(std::unique_ptr<Clock> clock) { clock_ = std::move(clock); }

    RoutineRunner& Routines() { return routines_; }
    Application& GetApplication() { return application_; }
    // The component types templates and scene files may name.
    ComponentRegistry& Components() { return components_; }

    // The one layout pass of a frame, after the routines and before the
    // after-frame step (the UI's LayoutPass sets it; empty to clear it).
    void SetLayoutPass(std::function<void()> pass) { layoutPass_ = std::move(pass); }
    // The input step, first in the frame (before the begin-frame hooks).
    void SetInputPass(std::function<void()> pass) { inputPass_ = std::move(pass); }
    // The pointer-event pass, after the physics steps and before the frame step.
    void SetPointerPass(std::function<void()> pass) { pointerPass_ = std::move(pass); }

    // Services that live below the shell (HTTP polling, physics triggers...).
    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int token);
    // Per-world state of other engine parts (audio mixer, trigger overlaps,
    // quality levels): made on first use, destroyed before the world's hooks.
    // T is built from World& when it can be, else default-constructed.
    template <class T>
    T& Service();

    // The per-frame hooks and how many behaviours each still calls (those
    // not yet found idle for it): what a frame's cost grows with.
    enum BehaviourHook : std::size_t { FrameHook, PhysicsHook, AfterFrameHook, GuiHook, HookCount };
    std::size_t HookListLength(BehaviourHook hook) const { return hookLists_[hook].size(); }

    // Called by engine::Destroy.
    void Destroy(Object* object);
    // Objects and components waiting for the end-of-frame removal.
    std::size_t PendingDestroyCount() const { return destroyQueue_.size(); }
    std::size_t ObjectCount() const { return objects_.size(); }

private:
    friend class SceneObject;
    friend class Behaviour;
    friend class Transform;

    // Life cycle.
    void ComponentAttached(Component* c);
    void ActiveChanged(SceneObject& root, const std::vector<std::pair<SceneObject*, bool>>& before);
    void Activate(Behaviour& b);
    void Deactivate(Behaviour& b);
    void RunPendingStarts();
    template <class F>
    void ForEachBehaviour(F&& f);
    // Calls `call` on the started, active and enabled behaviours of one
    // hook's list, dropping those that turn out not to implement it.
    template <class F>
    void RunHook(BehaviourHook hook, const char* name, F call);
    void Guard(Behaviour& b, const char* hook, const std::function<void()>& call);
    void RunHooks(FramePhase phase);
    void MarkDestroyed(SceneObject& object);
    void FlushDestroyed();
    void FreeSceneObject(SceneObject* object);

    std::unique_ptr<Clock> clock_;
    FrameTime time_;
    double physicsAccumulator_ = 0;
    Application application_;
    ComponentRegistry components_;
    RoutineRunner routines_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::size_t activeScene_ = 0;
    std::unique_ptr<Scene> persistent_;
    std::unordered_map<SceneObject*, std::unique_ptr<SceneObject>> objects_;
    std::vector<Ref<Behaviour>> behaviours_;  // creation order
    // Per hook, in creation order: the behaviours that may implement it.
    std::vector<Ref<Behaviour>> hookLists_[HookCount];
    std::vector<Ref<Behaviour>> pendingStart_;
    struct Pending {
        std::shared_ptr<ObjectAnchor> anchor;  // anchor->object is null once freed
        bool isSceneObject;
    };
    std::vector<Pending> destroyQueue_;
    std::vector<std::string> scenesToUnload_;
    struct Hook {
        int token;
        FramePhase phase;
        std::function<void()> fn;
    };
    std::vector<Hook> hooks_;
    std::function<void()> layoutPass_;
    std::function<void()> pointerPass_;
    std::function<void()> inputPass_;
    std::vector<std::function<void()>> hookScratch_;  // RunHooks' copy, kept for its storage
    int nextHookToken_ = 1;
    bool shuttingDown_ = false;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;  // last member: destroyed first
};

template <class T>
T& World::Service() {
    auto& slot = services_[std::type_index(typeid(T))];
    if (!slot) {
        if constexpr (std::is_constructible_v<T, World&>)
            slot = std::make_shared<T>(*this);
        else
            slot = std::make_shared<T>();
    }
    return *static_cast<T*>(slot.get());
}

// Destroys a scene object (with its children and components) or a component:
// holders see it gone at once; it is removed at the end of the frame.
void Destroy(Object* object);

}  // namespace engine
