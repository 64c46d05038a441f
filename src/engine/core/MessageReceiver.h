#pragma once
// Operations of a component reached by name: animation events and messages
// sent to a scene object ("OnDoLua") name an operation and carry one
// parameter of each kind; the operation takes the one it declares.
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace engine {

struct MessageArgs {
    int intParameter = 0;
    float floatParameter = 0;
    std::string stringParameter;
    Ref<Object> objectParameter;
};

class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    // True when this component has an operation of that name (and ran it).
    virtual bool ReceiveMessage(std::string_view name, const MessageArgs& args) = 0;
};

}  // namespace engine
