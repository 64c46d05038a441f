#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "shell/jobs/Channel.h"
#include "shell/jobs/ConcurrentQueue.h"

using namespace std::chrono_literals;
using Framework::Channel;
using Framework::ConcurrentQueue;

TEST(ConcurrentQueue, DequeueOnEmptyAnswersNothingAtOnceThenFifo) {
    ConcurrentQueue<int> q;
    EXPECT_FALSE(q.Dequeue().has_value());
    q.Enqueue(1);
    q.Enqueue(2);
    EXPECT_EQ(q.Count(), 2u);
    EXPECT_EQ(q.Dequeue(), 1);
    EXPECT_EQ(q.Dequeue(), 2);
    EXPECT_TRUE(q.IsEmpty());
}

TEST(ConcurrentQueue, ManyProducersLoseNothingAndKeepEachProducersOrder) {
    constexpr int producers = 4, perProducer = 5000;
    ConcurrentQueue<std::pair<int, int>> q;
    std::vector<std::jthread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) q.Enqueue({p, i});
        });
    std::vector<int> next(producers, 0);
    int received = 0;
    while (received < producers * perProducer) {
        if (auto item = q.Dequeue()) {
            ASSERT_EQ(item->second, next[item->first]) << "producer " << item->first;
            ++next[item->first];
            ++received;
        }
    }
    EXPECT_TRUE(q.IsEmpty());
}

TEST(Channel, NullItemNeitherQueuesNorSignals) {
    Channel<std::shared_ptr<int>> ch;
    ch.Enqueue(nullptr);
    EXPECT_FALSE(ch.DequeueFor(30ms).has_value());
    ch.Enqueue(std::make_shared<int>(7));
    auto item = ch.DequeueFor(1s);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(**item, 7);
}

TEST(Channel, BlockedConsumersReceiveEveryItemOnce) {
    Channel<int> ch;
    constexpr int consumers = 3, items = 3000;
    std::atomic<long> sum{0};
    std::atomic<int> count{0};
    {
        std::vector<std::jthread> threads;
        for (int c = 0; c < consumers; ++c)
            threads.emplace_back([&] {
                while (auto item = ch.Dequeue()) {
                    sum += *item;
                    ++count;
                }
            });
        for (int i = 1; i <= items; ++i) ch.Enqueue(i);
        while (count.load() < items) std::this_thread::yield();
        ch.Close();  // releases the consumers waiting for more
    }
    EXPECT_EQ(count.load(), items);
    EXPECT_EQ(sum.load(), static_cast<long>(items) * (items + 1) / 2);
}

TEST(Channel, CloseHandsOutWhatWasQueuedThenNothing) {
    Channel<int> ch;
    ch.Enqueue(1);
    ch.Close();
    ch.Enqueue(2);  // dropped: the channel is closed
    EXPECT_EQ(ch.Dequeue(), 1);
    EXPECT_FALSE(ch.Dequeue().has_value());
}
