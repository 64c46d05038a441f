/*
 * Checks the per-type services of a world: built on first request, the same instance on later
 * requests, separate between worlds, and destroyed with their world.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"

namespace {

struct Counter {
    int value = 0;
};

// Built from the world; tells the test when it goes.
struct Tracker {
    explicit Tracker(engine::World& w) : world(&w) {}
    // Writes through gone, so the test has to set that pointer before the world is destroyed.
    ~Tracker() { *gone = true; }
    engine::World* world;
    bool* gone = nullptr;
};

TEST(WorldService, MadeOnceOnFirstUseAndDestroyedWithTheWorld) {
    bool gone = false;
    {
        engine::World world;
        world.Service<Counter>().value = 3;
        EXPECT_EQ(world.Service<Counter>().value, 3);
        auto& t = world.Service<Tracker>();
        EXPECT_EQ(t.world, &world);
        t.gone = &gone;
        EXPECT_EQ(&world.Service<Tracker>(), &t);

        engine::World other;
        EXPECT_EQ(other.Service<Counter>().value, 0);  // one per world
    }
    EXPECT_TRUE(gone);
}

}  // namespace
