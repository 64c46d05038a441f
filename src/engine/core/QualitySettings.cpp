/*
 * Keeps the level a valid index into a list of names that never becomes empty.
 */
#include "engine/core/QualitySettings.h"

#include <algorithm>

namespace engine {

QualitySettings::QualitySettings() : names_{"Low", "Medium", "High"}, level_(2) {}

void QualitySettings::SetNames(std::vector<std::string> names) {
    if (names.empty()) return;
    names_ = std::move(names);
    // With level 2 and two new names, the level drops to 1.
    level_ = std::clamp(level_, 0, Count() - 1);
}

void QualitySettings::SetLevel(int level, bool applyExpensiveChanges) {
    level_ = std::clamp(level, 0, Count() - 1);
    expensive_ = applyExpensiveChanges;
}

}  // namespace engine
