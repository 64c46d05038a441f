#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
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

// Single takes, bulk takes into an empty or a partly filled vector, and a
// queue that never runs empty while items are taken one at a time: every item
// comes out once, oldest first.
TEST(ConcurrentQueue, SingleAndBulkTakesInterleavedKeepFifoOrder) {
    ConcurrentQueue<std::string> q;
    std::vector<std::string> taken, bulk;
    int next = 0;
    auto put = [&](int n) {
        for (int i = 0; i < n; ++i) q.Enqueue(std::to_string(next++));
    };
    put(100);
    for (int i = 0; i < 70; ++i) taken.push_back(*q.Dequeue());  // past the point where taken items are dropped
    EXPECT_EQ(q.Count(), 30u);
    for (int round = 0; round < 50; ++round) {  // never empty: three in, two out
        put(3);
        for (int i = 0; i < 2; ++i) taken.push_back(*q.Dequeue());
    }
    EXPECT_EQ(q.Count(), 80u);
    q.DequeueAll(bulk);  // with items already taken from the front
    for (auto& s : bulk) taken.push_back(std::move(s));
    bulk.clear();
    EXPECT_TRUE(q.IsEmpty());
    for (int round = 0; round < 3; ++round) {  // the consumer's vector handed back each time
        put(5);
        q.DequeueAll(bulk);
        for (auto& s : bulk) taken.push_back(std::move(s));
        bulk.clear();
    }
    put(2);
    bulk.push_back(taken.back());  // appending to a vector that is not empty
    q.DequeueAll(bulk);
    ASSERT_EQ(bulk.size(), 3u);
    taken.insert(taken.end(), bulk.begin() + 1, bulk.end());
    EXPECT_FALSE(q.Dequeue().has_value());
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(next));
    for (int i = 0; i < next; ++i) ASSERT_EQ(taken[static_cast<std::size_t>(i)], std::to_string(i));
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
