/*
 * Runs one engine instance: its scenes, the lifetime of its objects and the order of a frame. Step
 * is the driver; it advances time, runs hooks, starts, physics, behaviours and routines, and ends
 * with FlushDestroyed. Destruction has two halves: MarkDestroyed flags and queues objects at once,
 * and FlushDestroyed later calls the teardown hooks and frees them. The flags created_,
 * enableCalled_ and started_ carry a behaviour through its life cycle and decide which hook it is
 * due. Behaviour hooks run through Guard, so one that throws is logged and the frame goes on.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace engine {

World::World(std::unique_ptr<Clock> clock, std::string startSceneName)
    : clock_(std::move(clock)), routines_(time_), persistent_(std::make_unique<Scene>("DontDestroyOnLoad", true)) {
    scenes_.push_back(std::make_unique<Scene>(std::move(startSceneName)));
}

World::~World() {
    // Shutdown returns at once if it has run before, so routines are stopped again below for any
    // started since then.
    Shutdown();
    routines_.StopEverything();
}

// ---------------------------------------------------------------- objects

SceneObject* World::CreateSceneObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* raw = obj.get();
    // objects_ owns the object. The raw pointer serves as its key and was taken first, because the
    // unique_ptr is empty after the move.
    objects_.emplace(raw, std::move(obj));
    // Only a root is listed in a scene. A child is reached through its parent's children_ and
    // starts with the parent's active state.
    if (parent) {
        raw->transform_->parent_ = parent;
        parent->children_.push_back(raw->transform_);
        raw->activeInHierarchy_ = parent->GetSceneObject()->activeInHierarchy_;
    } else {
        raw->scene_ = &ActiveScene();
        raw->scene_->roots_.push_back(raw);
    }
    return raw;
}

namespace {
// Resolves a path from the roots: for "a/b/c" an active root must be named "a", and "b/c" is then
// looked up below it. If that leads to nothing or to an inactive object, the next root with the
// same name is tried. Without a slash only the root names are compared.
SceneObject* FindIn(const std::vector<SceneObject*>& roots, std::string_view path) {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (SceneObject* root : roots) {
        if (root->IsDestroyed() || !root->ActiveInHierarchy()) continue;
        if (slash == std::string_view::npos) {
            if (root->Name() == path) return root;
            continue;
        }
        if (root->Name() != first) continue;
        Transform* t = root->GetTransform()->Find(path.substr(slash + 1));
        if (t && t->GetSceneObject()->ActiveInHierarchy()) return t->GetSceneObject();
    }
    return nullptr;
}

// Searches each root's tree breadth first, taking from the front and adding children at the back.
// Within one root the match nearest the top wins, but a deep match under an earlier root beats a
// shallow one under a later root. An inactive or destroyed object hides its whole subtree, since
// its children are never added.
SceneObject* FindByNameDeep(const std::vector<SceneObject*>& roots, std::string_view name) {
    for (SceneObject* root : roots) {
        SceneObject* found = nullptr;
        if (root->IsDestroyed()) continue;
        std::vector<Transform*> stack{root->GetTransform()};
        while (!stack.empty() && !found) {
            Transform* t = stack.front();
            stack.erase(stack.begin());
            SceneObject* o = t->GetSceneObject();
            if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
            if (o->Name() == name) found = o;
            stack.insert(stack.end(), t->Children().begin(), t->Children().end());
        }
        if (found) return found;
    }
    return nullptr;
}
}  // namespace

SceneObject* World::Find(std::string_view nameOrPath) const {
    // The slash is remembered because it changes what a plain name means: "/a" matches only a
    // root, while "a" matches at any depth. An empty name, or "/" alone, finds nothing.
    bool rooted = !nameOrPath.empty() && nameOrPath.front() == '/';
    if (rooted) nameOrPath.remove_prefix(1);
    if (nameOrPath.empty()) return nullptr;
    bool isPath = nameOrPath.find('/') != std::string_view::npos;
    auto search = [&](const std::vector<SceneObject*>& roots) -> SceneObject* {
        if (isPath || rooted) return FindIn(roots, nameOrPath);
        return FindByNameDeep(roots, nameOrPath);
    };
    for (auto& s : scenes_)
        if (auto* o = search(s->roots_)) return o;
    return search(persistent_->roots_);
}

void World::MarkPersistent(SceneObject* object) {
    if (!object || object->IsDestroyed()) return;
    // Only a root can move; a child goes with its root, as scene editors do it.
    SceneObject* root = object->GetTransform()->Root()->GetSceneObject();
    if (root->scene_ == persistent_.get()) return;
    // The root has to leave its old list, or replacing that scene would still destroy it.
    if (root->scene_) std::erase(root->scene_->roots_, root);
    root->scene_ = persistent_.get();
    persistent_->roots_.push_back(root);
}

Scene& World::NewScene(std::string name, LoadMode mode) {
    if (mode == LoadMode::Replace) {
        for (auto& s : scenes_) {
            for (SceneObject* root : std::vector<SceneObject*>(s->roots_)) MarkDestroyed(*root);
            scenesToUnload_.push_back(s->Name());
        }
        // The old scenes leave at once; their objects are freed at the end of the frame.
        for (auto& s : scenes_)
            for (SceneObject* root : s->roots_) root->scene_ = nullptr;
        // The old roots live on until the flush, so their scene_ was cleared above; it would point
        // to a freed scene otherwise.
        scenes_.clear();
        scenesToUnload_.clear();
        scenes_.push_back(std::make_unique<Scene>(std::move(name)));
        activeScene_ = 0;
        return *scenes_.back();
    }
    scenes_.push_back(std::make_unique<Scene>(std::move(name)));
    return *scenes_.back();
}

// A scene that is not in scenes_, such as the persistent one, leaves the active scene as it was.
void World::SetActiveScene(Scene& scene) {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].get() == &scene) activeScene_ = i;
}

Scene* World::FindScene(std::string_view name) const {
    for (auto& s : scenes_)
        if (s->Name() == name) return s.get();
    return nullptr;
}

// Removes the first scene with this name. The scene itself goes at once, while its objects wait in
// the destroy queue for the next flush.
bool World::UnloadScene(std::string_view name) {
    if (scenes_.size() <= 1) return false;  // there is always an active scene
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        if (scenes_[i]->Name() != name) continue;
        for (SceneObject* root : std::vector<SceneObject*>(scenes_[i]->roots_)) {
            MarkDestroyed(*root);
            root->scene_ = nullptr;
        }
        // Erasing shifts the indexes, so the active scene is found again by its address. With
        // scenes A, B, C and C active at 2, unloading A moves it to 1. If the active scene is the
        // one unloaded, index 0 takes over.
        Scene* active = scenes_[activeScene_].get();
        scenes_.erase(scenes_.begin() + static_cast<long>(i));
        activeScene_ = 0;
        for (std::size_t j = 0; j < scenes_.size(); ++j)
            if (scenes_[j].get() == active) activeScene_ = j;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- life cycle

void World::Guard(Behaviour& b, const char* hook, const std::function<void()>& call) {
    // Nothing a hook throws gets past here. Callers set their life-cycle flag before the call, so
    // a hook that failed counts as done and is not retried.
    try {
        call();
    } catch (const std::exception& e) {
        Log::Exception(std::string(b.TypeName()) + "." + hook + " on '" +
                       (b.GetSceneObject() ? b.GetSceneObject()->Name() : std::string("?")) + "': " + e.what());
    } catch (...) {
        Log::Exception(std::string(b.TypeName()) + "." + hook + ": unknown exception");
    }
}

void World::ComponentAttached(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b) return;
    behaviours_.emplace_back(b);
    // Every behaviour starts out in all the hook lists; RunHook later drops it from those it does
    // not use.
    for (auto& list : hookLists_) list.emplace_back(b);
    // On an inactive object even OnCreate waits; Activate makes up for it when the object first
    // becomes active. On an active object a disabled behaviour still gets OnCreate, but not
    // OnEnable.
    if (b->GetSceneObject()->ActiveInHierarchy()) {
        if (!b->created_) {
            b->created_ = true;
            Guard(*b, "OnCreate", [b] { b->OnCreate(); });
        }
        // Checked after OnCreate, which may have disabled or destroyed the behaviour.
        if (b->enabled_ && !b->IsDestroyed()) Activate(*b);
    }
}

void World::Activate(Behaviour& b) {
    if (!b.created_) {
        b.created_ = true;
        Guard(b, "OnCreate", [&b] { b.OnCreate(); });
    }
    // enableCalled_ pairs the two hooks: OnEnable is not repeated until Deactivate has cleared the
    // flag.
    if (!b.enabled_ || b.enableCalled_ || b.IsDestroyed()) return;
    b.enableCalled_ = true;
    Guard(b, "OnEnable", [&b] { b.OnEnable(); });
    // Enabling, disabling and enabling again before the first start queues the behaviour twice.
    // That does no harm, as RunPendingStarts skips one already started.
    if (!b.started_) pendingStart_.emplace_back(&b);
}

void World::Deactivate(Behaviour& b) {
    // Without an earlier OnEnable there is nothing to undo, so the teardown code can call this for
    // any behaviour, even one deactivated before.
    if (!b.enableCalled_) return;
    b.enableCalled_ = false;
    Guard(b, "OnDisable", [&b] { b.OnDisable(); });
}

void World::ActiveChanged(SceneObject& root, const std::vector<std::pair<SceneObject*, bool>>& before) {
    (void)root;
    for (auto [obj, wasActive] : before) {
        bool nowActive = obj->ActiveInHierarchy();
        // The list holds each object's state from before the change. One that was already inactive
        // for another reason, such as its own switch being off, has not flipped and gets no hooks.
        if (wasActive == nowActive || obj->IsDestroyed()) continue;
        // Copy: a hook may add components.
        std::vector<Behaviour*> list;
        for (auto& c : obj->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.push_back(b);
        for (Behaviour* b : list) {
            // A hook earlier in the list may have destroyed this one.
            if (b->IsDestroyed()) continue;
            if (nowActive) {
                Activate(*b);
            } else {
                Deactivate(*b);
                // Deactivating an object ends the routines of its behaviours.
                routines_.StopAll(b->Anchor().get());
            }
        }
    }
}

void World::RunPendingStarts() {
    // A start may enable further behaviours; they start in the same pass.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Behaviour* b = pendingStart_[i].get();
        // Each entry is fetched by index and the size is read again every round, because OnStart
        // can make the vector grow and move.
        if (!b || b->started_ || !b->IsActiveAndEnabled()) continue;
        b->started_ = true;
        Guard(*b, "OnStart", [b] { b->OnStart(); });
    }
    // Behaviours skipped above for being inactive or disabled stay queued and start in a later
    // pass.
    std::erase_if(pendingStart_, [](const Ref<Behaviour>& r) { return !r || r->started_; });
}

// Calls f on the started, active and enabled behaviours in creation order. The count is fixed
// first, so behaviours added during the pass are left out, and a behaviour that never started
// hears nothing of focus, pause or quit.
template <class F>
void World::ForEachBehaviour(F&& f) {
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i].get();
        if (b && b->started_ && b->IsActiveAndEnabled()) f(*b);
    }
}

template <class F>
void World::RunHook(BehaviourHook hook, const char* name, F call) {
    // Indexed by BehaviourHook, so the order must match that enum.
    static constexpr std::uint8_t kBits[HookCount] = {Behaviour::kFrameHook, Behaviour::kPhysicsHook,
                                                      Behaviour::kAfterFrameHook, Behaviour::kGuiHook};
    const std::uint8_t bit = kBits[hook];
    auto& list = hookLists_[hook];
    bool drop = false;
    // Behaviours added during the pass wait for the next one.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i].get();
        if (!b) {
            drop = true;
            continue;
        }
        if (!b->started_ || !b->IsActiveAndEnabled()) continue;
        Guard(*b, name, [&] { call(*b); });
        // Read after the call, since the call is what can show the hook to be unused. The erase
        // waits until the loop is over, because removing entries here would shift the indexes
        // still to come.
        drop = drop || (b->unusedHooks_ & bit);
    }
    if (drop)
        std::erase_if(list, [bit](const Ref<Behaviour>& r) { return !r || (r->unusedHooks_ & bit); });
}

void World::RunHooks(FramePhase phase) {
    // Copy: a hook may add or remove hooks. The copy's storage is kept from
    // frame to frame (a hook that runs hooks itself makes its own).
    std::vector<std::function<void()>> run;
    // Taking the storage leaves hookScratch_ empty, so a nested RunHooks cannot overwrite the list
    // being walked.
    run.swap(hookScratch_);
    for (auto& h : hooks_)
        if (h.phase == phase) run.push_back(h.fn);
    // A hook removed by an earlier one in this run is still called this once, because its copy is
    // already in the list.
    for (auto& fn : run) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Exception(std::string("Frame hook: ") + e.what());
        }
    }
    run.clear();
    // A nested run may have left storage of its own here, so the larger of the two is kept.
    if (run.capacity() > hookScratch_.capacity()) hookScratch_.swap(run);
}

int World::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    // Tokens count up and are not handed out again, so removing a hook twice does nothing.
    int token = nextHookToken_++;
    hooks_.push_back({token, phase, std::move(hook)});
    return token;
}

void World::RemoveFrameHook(int token) {
    std::erase_if(hooks_, [token](const Hook& h) { return h.token == token; });
}

// ---------------------------------------------------------------- frame loop

void World::Step() {
    float raw = clock_->BeginFrame();
    // The cap keeps one long frame from causing a burst of physics steps. With a raw delta of 2.0,
    // a maximum of 0.1 and a time scale of 0.5, dt is 0.05, while unscaledTime still grows by the
    // full 2.0.
    float unscaled = std::min(raw, time_.maximumDeltaTime);
    ++time_.frameCount;
    time_.unscaledDeltaTime = raw;
    time_.unscaledTime += raw;
    float dt = unscaled * time_.timeScale;

    // Runs after the frame count and unscaled time are updated, because Input reads both in its
    // pass.
    if (inputPass_) {
        try {
            inputPass_();
        } catch (const std::exception& e) {
            Log::Exception(std::string("Input: ") + e.what());
        }
    }
    RunHooks(FramePhase::BeginFrame);
    RunPendingStarts();

    // Physics at the fixed step; deltaTime reads the step inside.
    physicsAccumulator_ += dt;
    double physicsTime = time_.time;
    time_.inPhysicsStep = true;
    time_.deltaTime = time_.fixedDeltaTime;
    // Whole steps are taken and the rest is carried over: with a step of 0.02 and 0.05 gathered,
    // two steps run and 0.01 remains. The 1e-9 accepts a sum that rounding left just short of a
    // step. The time scale is tested every round, so a physics hook that sets it to 0 stops the
    // loop.
    while (time_.timeScale > 0 && physicsAccumulator_ + 1e-9 >= time_.fixedDeltaTime) {
        physicsAccumulator_ -= time_.fixedDeltaTime;
        physicsTime += time_.fixedDeltaTime;
        RunHook(PhysicsHook, "OnPhysicsStep", [](Behaviour& b) { b.OnPhysicsStep(); });
        RunHooks(FramePhase::PhysicsStep);
    }
    time_.inPhysicsStep = false;

    // Advanced only after the physics loop, so physics hooks still read the previous frame's time.
    time_.time += dt;
    time_.deltaTime = dt;
    // A running average seeded by the first frame: from 0.016, a dt of 0.036 gives 0.0128 + 0.0072
    // = 0.020.
    time_.smoothDeltaTime = time_.frameCount == 1 ? dt : time_.smoothDeltaTime * 0.8f + dt * 0.2f;

    if (pointerPass_) {
        try {
            pointerPass_();
        } catch (const std::exception& e) {
            Log::Exception(std::string("Pointer events: ") + e.what());
        }
    }
    // Behaviours enabled by physics or pointer handlers start here, in time for this frame's
    // OnFrame.
    RunPendingStarts();
    RunHook(FrameHook, "OnFrame", [](Behaviour& b) { b.OnFrame(); });
    routines_.Tick(RoutineRunner::Phase::Frame);
    if (layoutPass_) {
        try {
            layoutPass_();
        } catch (const std::exception& e) {
            Log::Exception(std::string("Layout pass: ") + e.what());
        }
    }
    RunHook(AfterFrameHook, "OnAfterFrame", [](Behaviour& b) { b.OnAfterFrame(); });
    RunHook(GuiHook, "OnGui", [](Behaviour& b) { b.OnGui(); });
    routines_.Tick(RoutineRunner::Phase::EndOfFrame);
    RunHooks(FramePhase::EndFrame);
    FlushDestroyed();
}

void World::SendApplicationFocus(bool focused) {
    // Set before the calls, so a hook that asks the application sees the new state.
    application_.focused_ = focused;
    ForEachBehaviour([&](Behaviour& b) { Guard(b, "OnApplicationFocus", [&] { b.OnApplicationFocus(focused); }); });
}

void World::SendApplicationPause(bool paused) {
    application_.paused_ = paused;
    ForEachBehaviour([&](Behaviour& b) { Guard(b, "OnApplicationPause", [&] { b.OnApplicationPause(paused); }); });
}

void World::Shutdown() {
    if (shuttingDown_) return;
    // Set first, so a quit hook that calls Shutdown again returns at once. The quit hooks run
    // before anything is marked, while the objects are still whole.
    shuttingDown_ = true;
    ForEachBehaviour([](Behaviour& b) { b.GetWorld().Guard(b, "OnApplicationQuit", [&b] { b.OnApplicationQuit(); }); });
    for (auto& s : scenes_)
        for (SceneObject* root : std::vector<SceneObject*>(s->roots_)) MarkDestroyed(*root);
    for (SceneObject* root : std::vector<SceneObject*>(persistent_->roots_)) MarkDestroyed(*root);
    FlushDestroyed();
    routines_.StopEverything();
}

// ---------------------------------------------------------------- destruction

void Destroy(Object* object) {
    if (!object || object->IsDestroyed()) return;
    if (auto* so = dynamic_cast<SceneObject*>(object)) {
        so->GetWorld().Destroy(so);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        // A component without a scene object has no world to queue it in and is left alone.
        if (c->GetSceneObject()) c->GetSceneObject()->GetWorld().Destroy(c);
    }
}

void World::Destroy(Object* object) {
    if (!object || object->IsDestroyed()) return;
    if (auto* so = dynamic_cast<SceneObject*>(object)) {
        MarkDestroyed(*so);
        return;
    }
    if (dynamic_cast<Transform*>(object)) {
        Log::Error("A Transform cannot be destroyed on its own; destroy its scene object");
        return;
    }
    object->MarkDestroyed();
    // The queue keeps the anchor, not the pointer: if the owner is freed first, the anchor reads
    // null and the entry is skipped.
    destroyQueue_.push_back({object->Anchor(), false});
}

void World::MarkDestroyed(SceneObject& object) {
    if (object.IsDestroyed()) return;
    // Everything below goes too; holders see it gone at once.
    object.ForEachInHierarchy(true, [&](const SceneObject& o) {
        auto& so = const_cast<SceneObject&>(o);
        so.MarkDestroyed();
        for (auto& c : so.components_) c->MarkDestroyed();
    });
    // Only the top object is queued, since FreeSceneObject takes its children along.
    destroyQueue_.push_back({object.Anchor(), true});
}

void World::FlushDestroyed() {
    const bool freedAny = !destroyQueue_.empty();
    // OnDestroy may destroy more; bounded passes keep a runaway chain from hanging the frame.
    for (int pass = 0; pass < 64 && !destroyQueue_.empty(); ++pass) {
        // Taken out whole, so whatever OnDestroy destroys lands in a fresh queue for the next
        // pass.
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& p : queue) {
            Object* o = p.anchor->object;
            if (!o) continue;  // freed with its owner already
            if (p.isSceneObject) {
                FreeSceneObject(static_cast<SceneObject*>(o));
                continue;
            }
            auto* c = static_cast<Component*>(o);
            SceneObject* owner = c->GetSceneObject();
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                // Teardown order is OnDisable, then the routines, then OnDestroy, which is left
                // out if OnCreate never ran.
                Deactivate(*b);
                routines_.StopAll(b->Anchor().get());
                if (b->created_) Guard(*b, "OnDestroy", [b] { b->OnDestroy(); });
            }
            c->OnRemoving();
            // Frees the component; c must not be used after this.
            std::erase_if(owner->components_, [c](const std::unique_ptr<Component>& u) { return u.get() == c; });
        }
    }
    if (!destroyQueue_.empty()) Log::Warning("Destroy chain still growing after 64 passes; finishing next frame");
    if (freedAny) std::erase_if(behaviours_, [](const Ref<Behaviour>& r) { return !r; });
}

void World::FreeSceneObject(SceneObject* object) {
    // Compares the address only, so a pointer to an object already freed is not followed.
    if (!objects_.contains(object)) return;  // freed with its parent already
    // Children first, so every hook still sees a whole hierarchy above it.
    for (Transform* child : std::vector<Transform*>(object->transform_->children_))
        FreeSceneObject(child->GetSceneObject());
    for (auto& c : object->components_) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
            Deactivate(*b);
            routines_.StopAll(b->Anchor().get());
            if (b->created_) Guard(*b, "OnDestroy", [b] { b->OnDestroy(); });
        }
    }
    // Takes the object out of its parent's children_, which is why the loop above walks a copy.
    object->transform_->DetachFromParent();
    auto it = objects_.find(object);
    if (it == objects_.end()) return;
    // Moved out and erased before it is freed, so code run by the destructors no longer finds it
    // in the map.
    auto owned = std::move(it->second);
    objects_.erase(it);
    owned.reset();
}

}  // namespace engine

