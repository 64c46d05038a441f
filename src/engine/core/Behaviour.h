#pragma once
// A component with an enabled flag and the life-cycle hooks the frame loop
// calls. Hooks run on the main thread; an exception escaping one is logged at
// the exception level and the frame goes on.
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineRunner.h"

namespace engine {

class Behaviour : public Component {
public:
    std::string_view TypeName() const override { return "Behaviour"; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const;

    template <class T>
    RoutineId StartRoutine(Routine<T> routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Life cycle. OnCreate runs once, when the component first sits on an
    // active object; OnStart once, before its first frame step.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    // The per-frame hooks. A behaviour that does not override one is called
    // at most once for it: the default marks the hook unused and the World
    // drops the behaviour from that hook's list, so idle ones cost nothing.
    virtual void OnFrame() { unusedHooks_ |= kFrameHook; }
    virtual void OnPhysicsStep() { unusedHooks_ |= kPhysicsHook; }
    virtual void OnAfterFrame() { unusedHooks_ |= kAfterFrameHook; }
    virtual void OnGui() { unusedHooks_ |= kGuiHook; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    bool IsCreated() const { return created_; }
    bool IsStarted() const { return started_; }

    static constexpr std::uint8_t kFrameHook = 1, kPhysicsHook = 2, kAfterFrameHook = 4, kGuiHook = 8;

private:
    friend class World;
    RoutineRunner& Runner() const;
    std::uint8_t unusedHooks_ = 0;  // hooks whose default ran
    bool enabled_ = true;
    bool created_ = false;     // OnCreate ran
    bool enableCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool started_ = false;     // OnStart ran
};

template <class T>
RoutineId Behaviour::StartRoutine(Routine<T> routine) {
    return Runner().Start(std::move(routine), Anchor());
}

}  // namespace engine
