#pragma once
// ThreadManager's table of jobs not yet delivered, by id. Ids are handed out
// one after another, and most jobs finish roughly in that order, so the
// recent ones sit in a ring indexed by id: insert, lookup and removal cost an
// index computation, and nothing is allocated once the ring has grown. A job
// that outlives kRingLimit later submissions moves to a hash map, so one
// long job cannot make the ring grow without bound.
//
// Not synchronised: ThreadManager calls it under its table lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class ThreadJob;

class JobTable {
public:
    using Handle = std::shared_ptr<ThreadJob>;
    static constexpr std::size_t kRingLimit = 4096;

    // Registers `job` under `id`, replacing what was there.
    void Insert(int id, Handle job);
    // Removes and returns the job under `id`; null when there is none.
    Handle Take(int id);
    std::size_t Size() const { return live_ + overflow_.size(); }

private:
    Handle& Slot(std::size_t i) { return ring_[(head_ + i) & (ring_.size() - 1)]; }
    bool InRing(std::int64_t id) const { return id >= base_ && id < base_ + static_cast<std::int64_t>(span_); }
    void Grow();
    void EvictOldest();
    void DropEmptyFront();

    std::vector<Handle> ring_;  // a power of two in size, or empty
    std::size_t head_ = 0;      // ring index of id base_
    std::size_t span_ = 0;      // ids base_ .. base_ + span_ - 1 are in the ring, taken ones as empty slots
    std::int64_t base_ = 0;
    std::size_t live_ = 0;      // non-empty slots
    std::unordered_map<int, Handle> overflow_;
};
