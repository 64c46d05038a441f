#pragma once
// The frame's layout pass: once per frame, after the routines and before the
// after-frame step, every rectangle marked dirty since the last pass (and
// the dirty ones below it) is rebuilt; nothing else is touched, so a frame
// in which no rectangle changed costs nothing here. One per world
// (World::Service).
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class RectTransform;
class World;

class LayoutPass {
public:
    explicit LayoutPass(World& world);
    ~LayoutPass();
    LayoutPass(const LayoutPass&) = delete;
    LayoutPass& operator=(const LayoutPass&) = delete;

    static LayoutPass& Of(World& world);

    // A rectangle that turned dirty.
    void Add(RectTransform& rect) {
        dirty_.emplace_back(&rect);
        ++generation_;
    }
    // Moves on whenever any rectangle is marked or rebuilt: a holder of
    // rectangles copied at one generation knows them current while it holds.
    std::uint64_t Generation() const { return generation_; }
    void Rebuilt() { ++generation_; }
    // Rebuilds what is dirty; returns how many rectangles were rebuilt.
    int Run();
    int RebuiltLastPass() const { return rebuiltLastPass_; }

private:
    World& world_;
    std::vector<Ref<RectTransform>> dirty_;
    int rebuiltLastPass_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace engine
