/*
 * Checks what goes into a state: construction refuses an empty name or unusable length, and
 * AddBehaviour takes ownership of a behaviour and returns a reference to it.
 */
#include "engine/core/AnimatorState.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Animator.h"

namespace engine {

AnimatorState::AnimatorState(std::string name, float length, bool loop)
    : name_(std::move(name)), nameHash_(Animator::StringToHash(name_)), length_(length), loop_(loop) {
    if (name_.empty()) throw std::invalid_argument("a state needs a name");
    // The negated comparison also catches NaN, for which length_ > 0 is false; isfinite then stops
    // infinity.
    if (!(length_ > 0) || !std::isfinite(length_))
        throw std::invalid_argument("state \"" + name_ + "\": length must be a positive number of seconds");
}

StateMachineBehaviour& AnimatorState::AddBehaviour(std::unique_ptr<StateMachineBehaviour> behaviour) {
    if (!behaviour) throw std::invalid_argument("state \"" + name_ + "\": no behaviour given");
    behaviours_.push_back(std::move(behaviour));
    return *behaviours_.back();
}

}  // namespace engine
