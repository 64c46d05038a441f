#pragma once
// Owns every started routine and resumes each once its wait is over.
// Stops are deferred to the end of the pass, so a routine may stop itself
// or its owner's other routines safely.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/FrameTime.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

using RoutineId = std::uint64_t;

class RoutineRunner {
public:
    explicit RoutineRunner(const FrameTime& time) : time_(time) {}
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Runs the routine until its first wait. `owner` (may be null) ends it
    // when the owner is destroyed.
    RoutineId Start(Routine<> routine, std::shared_ptr<ObjectAnchor> owner);
    template <class T>
        requires(!std::is_void_v<T>)
    RoutineId Start(Routine<T> routine, std::shared_ptr<ObjectAnchor> owner) {
        return Start(Discard(std::move(routine)), std::move(owner));
    }

    enum class Phase { Frame, EndOfFrame };
    // Resumes every routine whose wait is over in this phase.
    void Tick(Phase phase);

    void Stop(RoutineId id);
    void StopAll(const ObjectAnchor* owner);
    void StopEverything();
    bool IsRunning(RoutineId id) const;
    std::size_t Count() const;  // routines not yet ended

    const FrameTime& Time() const { return time_; }

private:
    struct Entry {
        RoutineState state;
        Routine<> root;
        std::shared_ptr<ObjectAnchor> owner;
        bool hasOwner = false;
    };
    template <class T>
    static Routine<> Discard(Routine<T> r) { co_await r; }
    bool Ready(const Entry& e, Phase phase) const;
    void Resume(Entry& e);
    void Compact();

    const FrameTime& time_;
    std::vector<std::unique_ptr<Entry>> entries_;
    RoutineId nextId_ = 1;
    int depth_ = 0;  // > 0 while resuming: entries must not be freed
};

}  // namespace engine
