#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "shell/jobs/JobTable.h"
#include "shell/jobs/ThreadJob.h"

namespace {

// Random submissions and deliveries against a std::map of the same entries.
// The pattern decides how long jobs live: finishing in about submission order,
// in any order, or with a few that stay for thousands of later jobs (which the
// ring must hand on to its overflow and still find).
struct Pattern {
    const char* name;
    unsigned seed;
    int steps;
    int window;          // a delivery picks among the oldest `window` live ids
    double stayForEver;  // share of jobs never delivered during the run
};

TEST(JobTable, MatchesAMapThroughRandomSubmissionsAndDeliveries) {
    const Pattern patterns[] = {
        {"in order", 1, 20'000, 1, 0.0},
        {"nearly in order", 2, 20'000, 8, 0.0},
        {"any order", 3, 20'000, 100'000, 0.0},
        {"a few stay for ever", 4, 30'000, 16, 0.002},
    };
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.name);
        std::mt19937 rng(p.seed);
        JobTable table;
        std::map<int, std::shared_ptr<ThreadJob>> model;
        std::vector<int> deliverable;  // live ids a delivery may pick, oldest first
        int next = 0;
        for (int step = 0; step < p.steps; ++step) {
            if (deliverable.empty() || rng() % 2 == 0) {
                auto job = std::make_shared<ThreadJob>(next);
                table.Insert(next, job);
                model[next] = job;
                if (std::uniform_real_distribution<>(0, 1)(rng) >= p.stayForEver) deliverable.push_back(next);
                ++next;
            } else {
                const std::size_t pick = rng() % std::min<std::size_t>(deliverable.size(), static_cast<std::size_t>(p.window));
                const int id = deliverable[pick];
                deliverable.erase(deliverable.begin() + static_cast<std::ptrdiff_t>(pick));
                ASSERT_EQ(table.Take(id), model[id]) << "id " << id;
                model.erase(id);
                ASSERT_EQ(table.Take(id), nullptr) << "a second delivery of " << id;
            }
            ASSERT_EQ(table.Size(), model.size());
        }
        for (const int unknown : {-1, next, next + 5000})
            EXPECT_EQ(table.Take(unknown), nullptr) << "unknown id " << unknown;
        for (auto& [id, job] : model) ASSERT_EQ(table.Take(id), job) << "left over " << id;
        EXPECT_EQ(table.Size(), 0u);
    }
}

TEST(JobTable, InsertUnderAnExistingOrOutOfSequenceIdKeepsTheLatest) {
    JobTable table;
    auto a = std::make_shared<ThreadJob>(0), b = std::make_shared<ThreadJob>(0), c = std::make_shared<ThreadJob>(7);
    table.Insert(0, a);
    table.Insert(0, b);  // replaces
    table.Insert(7, c);  // a gap: not the next id
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_EQ(table.Take(0), b);
    EXPECT_EQ(table.Take(7), c);
    table.Insert(1, a);  // the table is empty: any id starts it again
    EXPECT_EQ(table.Take(1), a);
    EXPECT_EQ(table.Size(), 0u);
}

}  // namespace
