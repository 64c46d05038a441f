#pragma once
// Outcomes of finished jobs waiting to be delivered into the job table, one
// ring per pool worker. The worker is the only producer; the consumer is
// whoever holds the job table's lock, so there is one consumer at a time.
// A worker that finds the table lock busy leaves its outcome here instead of
// waiting, and the lock's holder delivers it before letting go.
#include <any>
#include <atomic>
#include <cstddef>
#include <exception>
#include <vector>

class OutcomeRing {
public:
    struct Outcome {
        int jobID = -1;
        std::any result;
        std::exception_ptr error;  // set: the job failed and `result` is empty
    };

    static constexpr std::size_t kCapacity = 256;

    OutcomeRing() : slots_(kCapacity) {}

    // Producer only. False when the ring is full; `outcome` is then untouched.
    // The outcome is published sequentially consistently, so a thread that
    // looks at the table lock after this and finds it held can count on the
    // holder seeing it (see ThreadManager).
    bool TryPush(Outcome& outcome) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - cachedHead_ == kCapacity) {
            cachedHead_ = head_.load(std::memory_order_acquire);
            if (tail - cachedHead_ == kCapacity) return false;
        }
        slots_[tail & (kCapacity - 1)] = std::move(outcome);
        tail_.store(tail + 1, std::memory_order_seq_cst);
        return true;
    }

    // Consumer only (under the table lock). Hands each waiting outcome to
    // `deliver(Outcome&&)`, which must not throw, oldest first, until `more()`
    // answers false after one.
    template <class Deliver, class More>
    void Drain(Deliver&& deliver, More&& more) {
        std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        while (head != tail) {
            Outcome& slot = slots_[head & (kCapacity - 1)];
            Outcome outcome = std::move(slot);
            slot = Outcome{};  // a moved-from any may keep its value alive
            head_.store(++head, std::memory_order_release);
            deliver(std::move(outcome));
            if (!more()) return;
        }
    }

    // Any thread: whether outcomes may be waiting. Sequentially consistent,
    // the other half of TryPush's promise.
    bool MayHaveWaiting() const {
        return tail_.load(std::memory_order_seq_cst) != head_.load(std::memory_order_relaxed);
    }

private:
    std::vector<Outcome> slots_;
    alignas(64) std::atomic<std::size_t> head_{0};  // written by the consumer
    alignas(64) std::atomic<std::size_t> tail_{0};  // written by the producer
    std::size_t cachedHead_ = 0;                    // the producer's last look at head_
};
