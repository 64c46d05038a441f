/*
 * Delivers a named message by offering it to the target's MessageReceiver components in turn and
 * counting those that accept. The text form wraps its string in a MessageArgs and takes the same
 * path.
 */
#include "engine/core/Messages.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

int Messages::Send(SceneObject& target, std::string_view name, const MessageArgs& args, bool requireReceiver) {
    int handled = 0;
    if (!target.IsDestroyed() && target.ActiveInHierarchy()) {
        // Components added by a receiver are not reached in this delivery.
        for (auto* r : target.GetComponents<MessageReceiver>())
            if (r->ReceiveMessage(name, args)) ++handled;
    }
    // An inactive or destroyed target also ends up here with 0, so it is reported the same way.
    if (handled == 0 && requireReceiver) Log::Error("SendMessage " + std::string(name) + " has no receiver!");
    return handled;
}

int Messages::Send(SceneObject& target, std::string_view name, std::string_view text, bool requireReceiver) {
    MessageArgs args;
    args.stringParameter = std::string(text);
    return Send(target, name, args, requireReceiver);
}

}  // namespace engine
