/*
 * Steps coroutines across frames. Start runs a routine to its first wait, RoutineState::Wait
 * records what it waits for and since which frame, and later Tick calls ask Ready about each entry
 * and let Resume continue those that are due. The stop methods only set a flag; Compact frees
 * flagged and finished entries, and does so only while depth_ is 0, because a coroutine frame must
 * not be destroyed while it is running.
 */
#include "engine/core/RoutineRunner.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace engine {

// Resume continues the handle stored here, which may differ from the root's. The frame number lets
// Ready hold a wait back until a later frame.
void RoutineState::Wait(std::coroutine_handle<> h, WaitKind kind) {
    leaf = h;
    wait = kind;
    waitFrame = runner ? runner->Time().frameCount : 0;
}

double detail::NowOf(const RoutineState& s) { return s.runner ? s.runner->Time().time : 0.0; }

RoutineRunner::~RoutineRunner() { StopEverything(); entries_.clear(); }

RoutineId RoutineRunner::Start(Routine<> routine, std::shared_ptr<ObjectAnchor> owner) {
    if (!routine.Valid()) return 0;
    auto e = std::make_unique<Entry>();
    e->root = std::move(routine);
    e->hasOwner = owner != nullptr;
    e->owner = std::move(owner);
    // Set before the first Resume below, since Wait and NowOf read the clock through runner and
    // fall back to 0 without it.
    e->state.runner = this;
    e->state.id = nextId_++;
    e->state.root = e->root.GetHandle();
    e->state.leaf = e->state.root;
    e->root.GetHandle().promise().state = &e->state;
    Entry& ref = *e;
    // Entries sit behind unique_ptr, so ref stays valid when a nested Start makes the vector
    // reallocate.
    entries_.push_back(std::move(e));
    Resume(ref);
    return ref.state.id;
}

bool RoutineRunner::Ready(const Entry& e, Phase phase) const {
    const auto& s = e.state;
    if (s.done || s.stopRequested) return false;
    if (phase == Phase::EndOfFrame) return s.wait == WaitKind::EndOfFrame;
    // A wait begun in frame 10 is due from frame 11 at the earliest, even for zero seconds.
    // EndOfFrame is decided above without this test, so it can end in the frame it began.
    bool later = time_.frameCount > s.waitFrame;
    switch (s.wait) {
        case WaitKind::NextFrame: return later;
        case WaitKind::Seconds: return later && time_.time >= s.until;
        case WaitKind::Until: return later && s.predicate && s.predicate();
        case WaitKind::Pollable: return later && (!s.pollableRaw || !s.pollableRaw->IsRunning());
        case WaitKind::EndOfFrame:
        case WaitKind::None: return false;
    }
    return false;
}

void RoutineRunner::Resume(Entry& e) {
    auto& s = e.state;
    // The old wait is cleared before resuming because the routine may record its next one during
    // the call.
    s.wait = WaitKind::None;
    s.predicate = nullptr;
    s.pollable.reset();
    s.pollableRaw = nullptr;
    ++depth_;
    s.leaf.resume();
    --depth_;
    if (s.done) {
        if (auto err = e.root.Error()) {
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& ex) {
                Log::Exception(std::string("Routine failed: ") + ex.what());
            } catch (...) {
                Log::Exception("Routine failed with an unknown exception");
            }
        }
    }
}

void RoutineRunner::Tick(Phase phase) {
    // Routines started during this pass already ran to their first wait.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entry& e = *entries_[i];
        if (e.hasOwner && (!e.owner || !e.owner->alive())) {
            e.state.stopRequested = true;
            continue;
        }
        if (Ready(e, phase)) Resume(e);
    }
    Compact();
}

void RoutineRunner::Compact() {
    if (depth_ > 0) return;
    // Destroying a frame may run destructors that start or stop routines;
    // take the dead entries out first.
    std::vector<std::unique_ptr<Entry>> dead;
    // The stable partition keeps the survivors resuming in the order they were started.
    auto it = std::stable_partition(entries_.begin(), entries_.end(), [](const auto& e) {
        return !(e->state.done || e->state.stopRequested);
    });
    std::move(it, entries_.end(), std::back_inserter(dead));
    entries_.erase(it, entries_.end());
    dead.clear();
}

void RoutineRunner::Stop(RoutineId id) {
    for (auto& e : entries_)
        if (e->state.id == id) e->state.stopRequested = true;
    Compact();
}

// Null matches nothing, as hasOwner is set only for a non-null owner.
void RoutineRunner::StopAll(const ObjectAnchor* owner) {
    for (auto& e : entries_)
        if (e->hasOwner && e->owner.get() == owner) e->state.stopRequested = true;
    Compact();
}

void RoutineRunner::StopEverything() {
    for (auto& e : entries_) e->state.stopRequested = true;
    Compact();
}

bool RoutineRunner::IsRunning(RoutineId id) const {
    for (auto& e : entries_)
        if (e->state.id == id) return !(e->state.done || e->state.stopRequested);
    return false;
}

std::size_t RoutineRunner::Count() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
        return !(e->state.done || e->state.stopRequested);
    }));
}

}  // namespace engine
