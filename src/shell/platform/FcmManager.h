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
    // Our SDK completes at once; the callback (when set) gets whether it succeeded.
    static void SubscribeAsync(const std::string& topic, const std::function<void(bool)>& callBack);
    static void UnsubscribeAsync(const std::string& topic, const std::function<void(bool)>& callBack);

    enum class TaskState { Running, Completed, Canceled, Faulted };
    // Logs the outcome of `operation`; true only when it completed.
    static bool LogTaskCompletion(TaskState state, const std::string& operation,
                                  const std::vector<std::string>& errors = {});
    static void OnMessageReceived(const MessagingSdk::Message& message);

    static const std::vector<std::string>& Topics() { return topics_; }

private:
    static std::vector<std::string> topics_;
};
