// Local notifications: the stored id list and cancelling at start.
#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "shell/platform/LocalNotificationService.h"

namespace {

class Notifications : public PlatformFixture {
protected:
    Notifications() {
        // Both Java methods do nothing here; the bridge still records the calls, which is what the
        // tests read.
        for (const char* m : {"createNotification", "cancelNotification"})
            java->DefineStaticMethod(LocalNotificationService::JavaClass, m, [](auto) { return engine::JavaValue(); });
    }
    // Lists the ids in the order the cancel calls were made; the id is the call's first argument.
    std::vector<std::string> Cancelled() const {
        std::vector<std::string> ids;
        for (const auto& c : java->CallsTo(LocalNotificationService::JavaClass, "cancelNotification"))
            ids.push_back(c.args[0].AsString());
        return ids;
    }
    LocalNotificationService& service = LocalNotificationService::Inst();
};

TEST_F(Notifications, IdsAreStoredOnceInOrderAndCancelledAtStart) {
    service.CreateNotification("a", 60, "come back");
    service.CreateNotification("b", 120, "energy full");
    service.CreateNotification("a", 30, "again");
    // Three creations leave two ids: the second "a" reaches Java again but is not added to the
    // list, and it keeps its first position.
    EXPECT_EQ(env->Prefs().GetString(LocalNotificationService::ListPreference), "a=b");
    auto created = java->CallsTo(LocalNotificationService::JavaClass, "createNotification");
    ASSERT_EQ(created.size(), 3u);
    // Index 1 is the creation of "b", so this checks that delay and text reach Java in the order
    // id, delay, text.
    EXPECT_EQ(created[1].args[1].AsInt(), 120);
    EXPECT_EQ(created[1].args[2].AsString(), "energy full");

    // Cancelling does not shorten the list: the next start cancels it again.
    service.CancelNotification("a");
    // Drops the cancel call just made by hand, so the ids found below come from Init alone.
    java->ClearCalls();
    service.Init();
    EXPECT_EQ(Cancelled(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Notifications, StoredListEdgeCases) {
    struct Case { const char* stored; std::vector<std::string> cancelled; };
    // Empty pieces between separators are skipped: "=x=" splits into an empty piece, "x" and
    // another empty piece, and one cancel call results.
    const Case cases[] = {{"", {}}, {"a==b", {"a", "b"}}, {"=x=", {"x"}}};
    for (const Case& c : cases) {
        env->Prefs().SetString(LocalNotificationService::ListPreference, c.stored);
        // The calls of the previous case would otherwise be counted in this one.
        java->ClearCalls();
        service.Init();
        EXPECT_EQ(Cancelled(), c.cancelled) << c.stored;
    }
}

TEST_F(Notifications, FailuresAreLoggedAndLeaveTheListAlone) {
    java->Throw(LocalNotificationService::JavaClass, "createNotification", "java.lang.IllegalStateException", "no service");
    service.CreateNotification("a", 60, "x");
    // The id is stored only once Java has taken the notification; after the exception the
    // preference does not even exist.
    EXPECT_FALSE(env->Prefs().HasKey(LocalNotificationService::ListPreference));
    EXPECT_EQ(log.Count(engine::LogType::Error, "no service"), 1);

    // An id holding the separator would be split apart at the next start.
    service.CreateNotification("a=b", 60, "x");
    EXPECT_EQ(log.Count(engine::LogType::Error, "refused"), 1);
    EXPECT_FALSE(env->Prefs().HasKey(LocalNotificationService::ListPreference));

    // No Java class at all (desktop): logged, no throw.
    PlatformServices::Of(world).SetJava(std::make_shared<engine::DesktopJavaBridge>());
    service.CancelNotification("a");
    // The total over the whole test: the Java exception, the refused id and the missing class, one
    // error each.
    EXPECT_EQ(log.Count(engine::LogType::Error), 3);
}

}  // namespace
