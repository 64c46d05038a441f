#pragma once
// A blocking channel for worker threads: Dequeue waits until an item is there.
// Never call Dequeue on the main thread.
//
// Close() wakes every waiting consumer, so a channel can be shut down without
// leaving a thread blocked for ever: items queued before it are still handed
// out, then Dequeue answers nothing. Items enqueued after Close are dropped.
// The destructor closes the channel, but the owner must still make sure no
// consumer is inside Dequeue when the channel's memory goes away.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace Framework {

template <class T>
class Channel {
public:
    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel() { Close(); }

    // A null item (for pointer-like T) is ignored: nothing is queued or signalled.
    void Enqueue(T item) {
        if constexpr (requires { item == nullptr; }) {
            if (item == nullptr) return;
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_closed) return;
            m_queue.push_back(std::move(item));
        }
        m_ready.notify_one();
    }

    // Blocks until an item is queued; nothing once the channel is closed and empty.
    std::optional<T> Dequeue() {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_closed || !m_queue.empty(); });
        return TakeLocked();
    }

    // As Dequeue, but gives up after `timeout`.
    template <class Rep, class Period>
    std::optional<T> DequeueFor(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(m_mutex);
        m_ready.wait_for(lock, timeout, [&] { return m_closed || !m_queue.empty(); });
        return TakeLocked();
    }

    void Close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
    }

private:
    std::optional<T> TakeLocked() {
        if (m_queue.empty()) return std::nullopt;
        std::optional<T> item(std::move(m_queue.front()));
        m_queue.pop_front();
        return item;
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;  // signalled once per queued item
    std::deque<T> m_queue;
    bool m_closed = false;
};

}  // namespace Framework
