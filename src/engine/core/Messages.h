#pragma once
// Message delivery by name to the components of a scene object.
#include <string_view>

#include "engine/core/MessageReceiver.h"

namespace engine {

class SceneObject;

class Messages {
public:
    Messages() = delete;
    // Calls the operation `name` on every component of `target` that has
    // one; an inactive or destroyed object hears nothing. Returns how many
    // components ran it. When `requireReceiver` and none did, logs
    // "SendMessage {name} has no receiver!" as an error. An exception from a
    // receiver propagates to the sender.
    static int Send(SceneObject& target, std::string_view name, const MessageArgs& args = {},
                    bool requireReceiver = false);
    // The same with only a string parameter.
    static int Send(SceneObject& target, std::string_view name, std::string_view text, bool requireReceiver = false);
};

}  // namespace engine
