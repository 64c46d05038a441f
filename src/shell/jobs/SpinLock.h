#pragma once
// A lock for critical sections of a few dozen instructions that many threads
// enter at a high rate (the job table, the pool's queues). It spins briefly
// and then yields, so it never sends a waiter to sleep in the kernel for a
// lock that is about to be free, and a preempted holder costs waiters only
// their time slice. Meets BasicLockable / Lockable, for std::lock_guard.
#include <atomic>
#include <thread>

class SpinLock {
public:
    void lock() noexcept {
        for (int spins = 0, backoff = 1;; ) {
            if (!locked_.exchange(true, std::memory_order_acquire)) return;
            while (locked_.load(std::memory_order_relaxed)) {
                if (++spins < kSpinsBeforeYield) {
                    // Waiting longer after each miss keeps the waiters from
                    // fighting over the lock's cache line while its holder works.
                    for (int i = 0; i < backoff; ++i) Pause();
                    if (backoff < kMaxBackoff) backoff *= 2;
                } else {
                    std::this_thread::yield();
                }
            }
        }
    }

    // Sequentially consistent, so that a thread can publish something, then
    // try the lock, and count on the holder seeing what it published once the
    // holder has let go with unlock_seq_cst() (see ThreadManager).
    bool try_lock() noexcept {
        return !locked_.load(std::memory_order_seq_cst) && !locked_.exchange(true, std::memory_order_seq_cst);
    }

    void unlock() noexcept { locked_.store(false, std::memory_order_release); }
    // Unlocks and orders the caller's later loads after the unlock, as a full
    // fence would, in one atomic exchange (cheaper than a store and a fence).
    void unlock_seq_cst() noexcept { locked_.exchange(false, std::memory_order_seq_cst); }

private:
    static constexpr int kSpinsBeforeYield = 64;
    static constexpr int kMaxBackoff = 64;

    static void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
        asm volatile("yield");
#endif
    }

    std::atomic<bool> locked_{false};
};
