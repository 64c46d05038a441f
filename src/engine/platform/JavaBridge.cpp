/*
 * Passes messages between threads through a mutex-guarded queue: SendMessage appends, and
 * DeliverMessages takes the whole queue and calls the handler outside the lock.
 */
#include "engine/platform/JavaBridge.h"

#include "engine/core/Log.h"

namespace engine {

void JavaBridge::SendMessage(std::string objectName, std::string method, std::string argument) {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(objectName), std::move(method), std::move(argument)});
}

void JavaBridge::SetMessageHandler(MessageHandler handler) { handler_ = std::move(handler); }

std::size_t JavaBridge::PendingMessages() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::size_t JavaBridge::DeliverMessages() {
    std::deque<Message> batch;
    {
        std::lock_guard lock(mutex_);
        // The swap keeps the lock short and lets a handler call SendMessage, which would otherwise
        // block on a mutex its own thread holds.
        batch.swap(queue_);
    }
    std::size_t handled = 0;
    for (auto& m : batch) {
        if (!handler_) {
            Log::Warning("JavaBridge: no message handler; dropped " + m.method + " for " + m.objectName);
            continue;
        }
        try {
            handler_(m.objectName, m.method, m.argument);
        } catch (const std::exception& e) {
            Log::Exception("JavaBridge: message " + m.method + " for " + m.objectName + " failed: " + e.what());
        }
        // Counts failed deliveries too, but not messages dropped for lack of a handler.
        ++handled;
    }
    return handled;
}

}  // namespace engine
