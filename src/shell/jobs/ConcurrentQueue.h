#pragma once
// A first-in first-out queue safe for any number of producers and consumers.
// Every operation holds the lock for its whole body and never waits longer
// than that, so the main thread may drain it once per frame.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "shell/jobs/SpinLock.h"

namespace Framework {

template <class T>
class ConcurrentQueue {
public:
    void Enqueue(T item) {
        std::lock_guard lock(lockObj);
        queue.push_back(std::move(item));
    }

    // The oldest item, or nothing when the queue is empty.
    std::optional<T> Dequeue() {
        std::lock_guard lock(lockObj);
        if (queue.empty()) return std::nullopt;
        std::optional<T> item(std::move(queue.front()));
        queue.pop_front();
        return item;
    }

    // Moves every queued item, oldest first, to the end of `into` under one
    // lock: a consumer draining many items pays for the lock once.
    void DequeueAll(std::deque<T>& into) {
        std::lock_guard lock(lockObj);
        if (into.empty()) {
            into.swap(queue);
        } else {
            for (auto& item : queue) into.push_back(std::move(item));
            queue.clear();
        }
    }

    std::size_t Count() const {
        std::lock_guard lock(lockObj);
        return queue.size();
    }

    bool IsEmpty() const { return Count() == 0; }

private:
    // Held for a push or a pop only: a brief spin beats sleeping in the kernel.
    mutable SpinLock lockObj;
    std::deque<T> queue;
};

}  // namespace Framework
