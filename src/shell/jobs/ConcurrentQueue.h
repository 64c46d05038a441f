#pragma once
// A first-in first-out queue safe for any number of producers and consumers.
// Every operation holds the lock for its whole body and never waits longer
// than that, so the main thread may drain it once per frame.
//
// Items live in one vector read from `head_` onwards. A consumer draining in
// bulk swaps its emptied vector in, so in steady traffic the producers push
// into storage that already has room and nobody allocates under the lock.
#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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
        if (head_ == queue.size()) return std::nullopt;
        std::optional<T> item(std::move(queue[head_++]));
        if (head_ == queue.size()) {
            queue.clear();
            head_ = 0;
        } else if (head_ >= kCompactAfter && head_ * 2 >= queue.size()) {
            // Taken items are dropped once they outnumber the live ones: each
            // live item moves at most once per taken one, so Dequeue stays O(1)
            // on average and a queue that never runs empty does not grow.
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        return item;
    }

    // Moves every queued item, oldest first, to the end of `into` under one
    // lock. When `into` is empty its storage is swapped in for the queue's, so
    // a consumer that clears and hands back the same vector each time makes
    // the bulk take cost the same for one item or ten thousand.
    void DequeueAll(std::vector<T>& into) {
        std::lock_guard lock(lockObj);
        if (into.empty() && head_ == 0) {
            into.swap(queue);
        } else {
            into.insert(into.end(), std::make_move_iterator(queue.begin() + static_cast<std::ptrdiff_t>(head_)),
                        std::make_move_iterator(queue.end()));
            queue.clear();
        }
        head_ = 0;
    }

    std::size_t Count() const {
        std::lock_guard lock(lockObj);
        return queue.size() - head_;
    }

    bool IsEmpty() const { return Count() == 0; }

private:
    static constexpr std::size_t kCompactAfter = 32;

    // Held for a push or a pop only: a brief spin beats sleeping in the kernel.
    mutable SpinLock lockObj;
    std::vector<T> queue;
    std::size_t head_ = 0;  // queue[0, head_) were taken already
};

}  // namespace Framework
