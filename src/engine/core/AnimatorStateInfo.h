#pragma once
// What an animator reports about the state a layer is in: handed to state
// behaviours and returned to callers by value.
#include <string>
#include <string_view>

namespace engine {

struct AnimatorStateInfo {
    std::string name;  // empty when the layer is in no state yet
    int nameHash = 0;  // Animator::StringToHash(name)
    // Progress through the state: 0 at entry, 1 at its end. A looping state
    // counts on (2.25 is a quarter into its third cycle); one that does not
    // loop stays at 1 once it has played through.
    float normalizedTime = 0;
    float length = 0;  // seconds for one cycle at speed 1
    bool loop = false;

    bool IsName(std::string_view stateName) const { return !name.empty() && stateName == name; }
};

}  // namespace engine
