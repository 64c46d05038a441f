#pragma once
// Glue between the push service and the messaging SDK: the message handler,
// the notification permission request and topic subscriptions, each
// completion logged. Main thread.
#include <functional>
#include <string>
#include <vector>

#include "shell/platform/MessagingSdk.h"

class FcmManager {
public:
    FcmManager() = delete;

    // Set when the messaging start-up has been requested.
    static bool isFirebaseInitialized;

    static void InitializeFirebase();
    static void Destroy();
    // The SDK's task ends later; its continuation, on the main thread, logs the
    // outcome and calls `callBack` (when set) with whether it completed.
    static void SubscribeAsync(const std::string& topic, const std::function<void(bool)>& callBack);
    static void UnsubscribeAsync(const std::string& topic, const std::function<void(bool)>& callBack);

    // Logs the outcome of `operation`; true only when it completed. A fault
    // logs each inner exception's text after "Error.<code>: " (messaging
    // exceptions) or nothing (others).
    static bool LogTaskCompletion(const MessagingTask& task, const std::string& operation);
    static void OnMessageReceived(const MessagingSdk::Message& message);

    static const std::vector<std::string>& Topics() { return topics_; }

private:
    // Runs `then` on the main thread once `task` has ended.
    static void ContinueWith(std::shared_ptr<MessagingTask> task, std::function<void(const MessagingTask&)> then);
    static std::vector<std::string> topics_;
};
