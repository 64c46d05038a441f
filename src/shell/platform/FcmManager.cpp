/*
 * Links the messaging SDK to the log and to the running world's routines. Start-up, subscribing
 * and unsubscribing each start an SDK task and pass it to ContinueWith, which waits for it in a
 * routine; LogTaskCompletion then turns its end state into a bool for the caller's callback. The
 * flag and the topic list are static and record what was requested, not what the SDK confirmed. A
 * world must be running for these three operations.
 */
#include "shell/platform/FcmManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "shell/app/Facade.h"

bool FcmManager::isFirebaseInitialized = false;
std::vector<std::string> FcmManager::topics_;

void FcmManager::InitializeFirebase() {
    // The handler is set before permission is requested, so a message that arrives while the
    // request is open is already logged.
    MessagingSdk::Current().messageReceived = &FcmManager::OnMessageReceived;
    engine::Log::Info("Firebase Messaging Initialized");
    ContinueWith(MessagingSdk::Current().StartTask("RequestPermissionAsync"),
                 [](const MessagingTask& task) { LogTaskCompletion(task, "RequestPermissionAsync"); });
    // Set without waiting for the permission answer.
    isFirebaseInitialized = true;
}

// Throws std::logic_error when no world is running, since the routine needs that world's
// scheduler. The task and the continuation are coroutine parameters, so the frame owns them until
// the task ends; captures of the temporary lambda would not live that long.
void FcmManager::ContinueWith(std::shared_ptr<MessagingTask> task, std::function<void(const MessagingTask&)> then) {
    engine::World* world = Facade::GetWorld();
    if (!world) throw std::logic_error("push messaging needs a running world");
    world->Routines().Start(
        [](std::shared_ptr<MessagingTask> t, std::function<void(const MessagingTask&)> f) -> engine::Routine<> {
            co_await t;
            f(*t);
        }(std::move(task), std::move(then)),
        nullptr);
}

// Only the handler is removed; the flag and the topic list keep their values.
void FcmManager::Destroy() { MessagingSdk::Current().messageReceived = nullptr; }

void FcmManager::SubscribeAsync(const std::string& topic, const std::function<void(bool)>& callBack) {
    // A repeated topic is listed once, yet each call still starts a new SDK task. The topic stays
    // listed whatever that task's outcome.
    if (std::find(topics_.begin(), topics_.end(), topic) == topics_.end()) topics_.push_back(topic);
    // callBack is captured by copy because the caller's reference may be gone by the time the task
    // ends.
    ContinueWith(MessagingSdk::Current().StartTask("SubscribeAsync"), [callBack](const MessagingTask& task) {
        bool ok = LogTaskCompletion(task, "SubscribeAsync");
        if (callBack) callBack(ok);
    });
}

void FcmManager::UnsubscribeAsync(const std::string& topic, const std::function<void(bool)>& callBack) {
    // Does nothing for a topic that is not listed; the SDK task is started either way.
    std::erase(topics_, topic);
    ContinueWith(MessagingSdk::Current().StartTask("UnsubscribeAsync"), [callBack](const MessagingTask& task) {
        bool ok = LogTaskCompletion(task, "UnsubscribeAsync");
        if (callBack) callBack(ok);
    });
}

bool FcmManager::LogTaskCompletion(const MessagingTask& task, const std::string& operation) {
    using State = MessagingTask::State;
    switch (task.GetState()) {
        case State::Canceled: engine::Log::Info(operation + " canceled."); return false;
        case State::Faulted:
            engine::Log::Info(operation + " encounted an error.");
            for (const MessagingTask::Error& e : task.Errors()) {
                const std::string prefix = e.messagingErrorCode ? "Error." + *e.messagingErrorCode + ": " : "";
                engine::Log::Info(prefix + e.text);
            }
            return false;
        case State::Completed: engine::Log::Info(operation + " completed"); return true;
        // ContinueWith passes on ended tasks, so this case is met only when a caller hands in an
        // unfinished one; nothing is logged then.
        case State::Running: return false;
    }
    return false;
}

// The four notification fields are logged even when empty, as long as the message has a
// notification; sender, link and data are logged only when present.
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
