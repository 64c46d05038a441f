#pragma once
// A first-in first-out queue for many producer threads and one consumer in
// which producers never wait for one another: each producing thread pushes
// into a lane of its own, and the consumer takes every lane at once and puts
// the items back into one order by the sequence number each push draws from
// one counter. The consumer hands out items only in unbroken runs of those
// numbers: a number drawn by a push still under way holds back every later
// item until it arrives, so an item pushed after another (as any thread
// could observe it) is always taken after it.
//
// A thread finds its lane through a thread-local cache of the queue it used
// last; a thread that moves on to another queue, or ends, gives its lane back
// for the next new thread, so short-lived threads do not pile up lanes.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "shell/jobs/SpinLock.h"

namespace Framework {

template <class T>
class PerThreadQueue {
public:
    PerThreadQueue() : registry_(std::make_shared<Registry>()) {}
    PerThreadQueue(const PerThreadQueue&) = delete;
    PerThreadQueue& operator=(const PerThreadQueue&) = delete;

    // Any thread.
    void Enqueue(T item) {
        Lane& lane = LaneOfThisThread();
        std::lock_guard lock(lane.lock);
        // Room first: once a number is drawn the push must not fail, or
        // every later item would wait for it for good.
        if (lane.items.size() == lane.items.capacity()) lane.items.reserve(lane.items.size() * 2 + 16);
        const std::uint64_t seq = next_.fetch_add(1, std::memory_order_relaxed);
        lane.items.push_back(Item{seq, std::move(item)});
    }

    // The consumer: appends every item it can hand out in order to `into`,
    // oldest first. Each lane's lock is held only to swap its items out.
    void DequeueAll(std::vector<T>& into) {
        full_.clear();
        {
            std::lock_guard lock(registry_->mutex);
            for (const auto& lane : registry_->lanes) {
                std::lock_guard laneLock(lane->lock);
                if (lane->items.empty()) continue;
                lane->items.swap(lane->taken);  // `taken` was left empty, with its room
                full_.push_back(lane.get());
            }
        }
        if (full_.empty() && held_.empty()) return;
        if (full_.size() == 1 && held_.empty() && IsRunFrom(full_[0]->taken, expected_)) {
            // One producer since the last take, nothing missing: already in order.
            for (Item& item : full_[0]->taken) into.push_back(std::move(item.value));
            expected_ += full_[0]->taken.size();
        } else {
            Order(into);
        }
        for (Lane* lane : full_) lane->taken.clear();
    }

    // Lanes made so far: one per thread pushing at the same time, at most.
    std::size_t LaneCount() const {
        std::lock_guard lock(registry_->mutex);
        return registry_->lanes.size();
    }

    // The consumer's thread only.
    std::size_t Count() const {
        std::size_t n = 0;
        std::lock_guard lock(registry_->mutex);
        for (const auto& lane : registry_->lanes) {
            std::lock_guard laneLock(lane->lock);
            n += lane->items.size();
        }
        return n + held_.size();
    }

private:
    struct Item {
        std::uint64_t seq;
        T value;
    };
    struct Lane {
        SpinLock lock;
        std::vector<Item> items;  // the producer's, under `lock`
        std::vector<Item> taken;  // the consumer's only
        bool claimed = true;      // under the registry's mutex
    };
    struct Registry {
        std::mutex mutex;
        std::vector<std::shared_ptr<Lane>> lanes;  // only grows, so lanes stay put
    };
    // The lane this thread used last and the queue it belongs to. The raw
    // pointer finds the queue fast; the weak one tells a queue that is gone
    // from a new one made at the same address.
    struct Cache {
        Registry* raw = nullptr;
        std::weak_ptr<Registry> registry;
        std::shared_ptr<Lane> lane;

        void Release() {
            if (auto r = registry.lock()) {
                std::lock_guard lock(r->mutex);
                lane->claimed = false;
            }
            raw = nullptr;
            registry.reset();
            lane.reset();
        }
        ~Cache() {
            if (lane) Release();
        }
    };

    Lane& LaneOfThisThread() {
        thread_local Cache cache;
        if (cache.raw == registry_.get() && !cache.registry.expired()) return *cache.lane;
        if (cache.lane) cache.Release();
        std::lock_guard lock(registry_->mutex);
        for (const auto& lane : registry_->lanes) {
            if (!lane->claimed) {
                lane->claimed = true;
                cache.lane = lane;
                break;
            }
        }
        if (!cache.lane) cache.lane = registry_->lanes.emplace_back(std::make_shared<Lane>());
        cache.raw = registry_.get();
        cache.registry = registry_;
        return *cache.lane;
    }

    static bool IsRunFrom(const std::vector<Item>& items, std::uint64_t first) {
        return items.front().seq == first && items.back().seq == first + items.size() - 1;
    }

    // Items from several lanes, or after a gap: each is put at its number's
    // place, the unbroken run from the next expected number is handed out,
    // and whatever lies past a gap is held for the next take. Every number
    // below `expected_` was handed out, and every number drawn is either
    // here or still being pushed, so the places span little more than the
    // items themselves.
    void Order(std::vector<T>& into) {
        std::uint64_t last = expected_;
        for (const Item& item : held_) last = std::max(last, item.seq);
        for (Lane* lane : full_) last = std::max(last, lane->taken.back().seq);
        places_.assign(static_cast<std::size_t>(last - expected_ + 1), nullptr);
        for (Item& item : held_) places_[static_cast<std::size_t>(item.seq - expected_)] = &item;
        for (Lane* lane : full_)
            for (Item& item : lane->taken) places_[static_cast<std::size_t>(item.seq - expected_)] = &item;
        std::size_t run = 0;
        while (run < places_.size() && places_[run] != nullptr) {
            into.push_back(std::move(places_[run]->value));
            ++run;
        }
        expected_ += run;
        std::vector<Item> stillHeld;
        for (std::size_t i = run; i < places_.size(); ++i)
            if (places_[i] != nullptr) stillHeld.push_back(std::move(*places_[i]));
        held_.swap(stillHeld);
    }

    std::shared_ptr<Registry> registry_;
    std::atomic<std::uint64_t> next_{0};
    // The consumer's own.
    std::uint64_t expected_ = 0;   // the number of the next item to hand out
    std::vector<Item> held_;       // taken, but past a number not yet pushed
    std::vector<Lane*> full_;      // lanes with items in this take
    std::vector<Item*> places_;    // items by number, from expected_ on
};

}  // namespace Framework
