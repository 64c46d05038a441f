// The event hub's queue: producers on their own lanes, one consumer putting
// the lanes back into the order the pushes happened in.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "shell/jobs/PerThreadQueue.h"

using Framework::PerThreadQueue;

namespace {

// Drains on this thread until `want` items arrived; returns them in order.
std::vector<int> DrainUntil(PerThreadQueue<int>& q, std::size_t want) {
    std::vector<int> got;
    while (got.size() < want) {
        const std::size_t had = got.size();
        q.DequeueAll(got);
        if (got.size() == had) std::this_thread::yield();  // two cores may be all there is
    }
    return got;
}

TEST(PerThreadQueue, PushesPassedFromThreadToThreadArriveInThatOrder) {
    // A token goes round four threads; each pushes the next number before
    // passing it on, so every push happens after the one before it. The
    // consumer drains all the while and must see 0, 1, 2, ... exactly.
    constexpr int kThreads = 4, kTotal = 4000;
    PerThreadQueue<int> q;
    std::atomic<int> token{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (;;) {
                int n = token.load(std::memory_order_acquire);
                if (n >= kTotal) return;
                if (n % kThreads != t) {
                    std::this_thread::yield();  // not this thread's turn: let the one whose it is run
                    continue;
                }
                q.Enqueue(n);
                token.store(n + 1, std::memory_order_release);
            }
        });
    std::vector<int> got = DrainUntil(q, kTotal);
    for (auto& t : threads) t.join();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kTotal));
    for (int i = 0; i < kTotal; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i) << "at " << i;
    EXPECT_EQ(q.Count(), 0u);
}

TEST(PerThreadQueue, ManyProducersLoseNothingAndKeepEachProducersOrder) {
    constexpr int kThreads = 6, kEach = 10000;
    PerThreadQueue<int> q;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) q.Enqueue(t * kEach + i);
        });
    std::vector<int> got = DrainUntil(q, kThreads * kEach);
    for (auto& t : threads) t.join();
    std::vector<int> last(kThreads, -1);
    for (int v : got) {
        int t = v / kEach;
        ASSERT_GT(v, last[static_cast<std::size_t>(t)]);
        last[static_cast<std::size_t>(t)] = v;
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[static_cast<std::size_t>(t)], t * kEach + kEach - 1);
    EXPECT_LE(q.LaneCount(), static_cast<std::size_t>(kThreads));
}

TEST(PerThreadQueue, ThreadsThatEndGiveTheirLaneToTheNext) {
    PerThreadQueue<int> q;
    for (int i = 0; i < 50; ++i) std::thread([&, i] { q.Enqueue(i); }).join();
    EXPECT_EQ(q.LaneCount(), 1u);
    std::vector<int> got;
    q.DequeueAll(got);
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
}

TEST(PerThreadQueue, AThreadMovingBetweenQueuesAndOutlivingOneFindsTheRightLane) {
    // One worker pushes to two queues in turn, then to a queue made after
    // the first is gone (possibly at its address).
    auto a = std::make_unique<PerThreadQueue<int>>();
    PerThreadQueue<int> b;
    std::atomic<int> step{0};
    PerThreadQueue<int>* target = nullptr;
    std::thread worker([&] {
        a->Enqueue(1);
        b.Enqueue(2);
        a->Enqueue(3);
        step = 1;
        while (step.load() != 2) std::this_thread::yield();
        target->Enqueue(4);
        step = 3;
    });
    while (step.load() != 1) std::this_thread::yield();
    std::vector<int> fromA, fromB;
    a->DequeueAll(fromA);
    b.DequeueAll(fromB);
    EXPECT_EQ(fromA, (std::vector<int>{1, 3}));
    EXPECT_EQ(fromB, (std::vector<int>{2}));
    a.reset();
    auto c = std::make_unique<PerThreadQueue<int>>();
    target = c.get();
    step = 2;
    while (step.load() != 3) std::this_thread::yield();
    worker.join();
    std::vector<int> fromC;
    c->DequeueAll(fromC);
    EXPECT_EQ(fromC, (std::vector<int>{4}));
}

}  // namespace
