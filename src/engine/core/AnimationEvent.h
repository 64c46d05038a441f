#pragma once
// One event of an animation clip: at `time` seconds it calls the operation
// `functionName` of the animated object's components with its parameters.
#include <string>

#include "engine/core/MessageReceiver.h"

namespace engine {

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    MessageArgs parameters;
};

}  // namespace engine
