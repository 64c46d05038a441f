#pragma once
// Graphics quality levels of one world (World::Service<QualitySettings>()).
// Headless there is nothing to redraw; the level is kept for whoever reads it.
#include <string>
#include <vector>

namespace engine {

class QualitySettings {
public:
    // The levels a desktop build offers unless the product names its own.
    QualitySettings();

    const std::vector<std::string>& Names() const { return names_; }
    // Replaces the levels (an empty list keeps the current ones); the current
    // level is clamped into the new range.
    void SetNames(std::vector<std::string> names);
    int Count() const { return static_cast<int>(names_.size()); }
    int Level() const { return level_; }
    // Out-of-range levels are clamped, as the engine does for a bad index.
    void SetLevel(int level, bool applyExpensiveChanges = true);
    // Whether the last change asked for expensive changes (anti-aliasing and such).
    bool LastChangeWasExpensive() const { return expensive_; }

private:
    std::vector<std::string> names_;
    int level_;
    bool expensive_ = false;
};

}  // namespace engine
