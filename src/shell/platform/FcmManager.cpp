#include "shell/platform/FcmManager.h"

#include <algorithm>

#include "engine/core/Log.h"

bool FcmManager::isFirebaseInitialized = false;
std::vector<std::string> FcmManager::topics_;

void FcmManager::InitializeFirebase() {
    MessagingSdk::Current().messageReceived = &FcmManager::OnMessageReceived;
    engine::Log::Info("Firebase Messaging Initialized");
    // The permission request of our SDK is granted at once.
    LogTaskCompletion(TaskState::Completed, "RequestPermissionAsync");
    isFirebaseInitialized = true;
}

void FcmManager::Destroy() { MessagingSdk::Current().messageReceived = nullptr; }

void FcmManager::SubscribeAsync(const std::string& topic, const std::function<void(bool)>& callBack) {
    if (std::find(topics_.begin(), topics_.end(), topic) == topics_.end()) topics_.push_back(topic);
    bool ok = LogTaskCompletion(TaskState::Completed, "SubscribeAsync");
    if (callBack) callBack(ok);
}

void FcmManager::UnsubscribeAsync(const std::string& topic, const std::function<void(bool)>& callBack) {
    std::erase(topics_, topic);
    bool ok = LogTaskCompletion(TaskState::Completed, "UnsubscribeAsync");
    if (callBack) callBack(ok);
}

bool FcmManager::LogTaskCompletion(TaskState state, const std::string& operation,
                                   const std::vector<std::string>& errors) {
    switch (state) {
        case TaskState::Canceled: engine::Log::Info(operation + " canceled."); return false;
        case TaskState::Faulted:
            engine::Log::Info(operation + " encounted an error.");
            for (const std::string& e : errors) engine::Log::Info(e);
            return false;
        case TaskState::Completed: engine::Log::Info(operation + " completed"); return true;
        case TaskState::Running: return false;
    }
    return false;
}

void FcmManager::OnMessageReceived(const MessagingSdk::Message& m) {
    engine::Log::Info("Received a new message");
    if (m.hasNotification) {
        engine::Log::Info("title: " + m.title);
        engine::Log::Info("BodyLocalizationKey" + m.bodyLocalizationKey);
        engine::Log::Info("TitleLocalizationKey" + m.titleLocalizationKey);
        engine::Log::Info("body: " + m.body);
    }
    if (!m.from.empty()) engine::Log::Info("from: " + m.from);
    if (!m.link.empty()) engine::Log::Info("link: " + m.link);
    if (!m.data.empty()) {
        engine::Log::Info("data:");
        for (const auto& [key, value] : m.data) engine::Log::Info("  " + key + ": " + value);
    }
}
