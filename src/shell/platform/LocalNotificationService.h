#pragma once
// Local notifications scheduled through the application's Java notification
// service. Every id ever scheduled is kept in the preference "NotificationList"
// (ids joined with "="), and all of them are cancelled at each start, so a new
// run begins with nothing of an earlier run pending.
#include <chrono>
#include <string>
#include <vector>

class LocalNotificationService {
public:
    static constexpr const char* JavaClass = "com.game.notification.NotificationService";
    static constexpr const char* ListPreference = "NotificationList";

    // The one instance, made on first use.
    static LocalNotificationService& Inst();

    // Cancels every stored id (empty pieces skipped), in order.
    void Init();
    // Schedules `content` after `seconds` and records the id (once). A failed
    // Java call is logged as an error and leaves the list as it was.
    void CreateNotification(const std::string& notId, int seconds, const std::string& content);
    // Cancels one notification; the stored list is not changed. Failures are logged.
    void CancelNotification(const std::string& notId);

    // Nothing to do off iOS.
    void IOSRegisterNotificationServices() {}
    void IOSNotificationMessage(const std::string& /*message*/, int /*sec*/, bool /*isRepeatDay*/) {}
    void IOSNotificationMessage(const std::string& /*message*/, std::chrono::system_clock::time_point /*newDate*/,
                                bool /*isRepeatDay*/) {}
    void IOSCleanNotification() {}
    void IOSWaitOneFrameClear() {}

    // "a==b" -> {"a", "", "b"}; "" -> {}.
    static std::vector<std::string> SplitIds(const std::string& list);
};
