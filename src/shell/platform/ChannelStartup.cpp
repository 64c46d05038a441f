/*
 * Runs the platform start-up as one routine that suspends only while the dependency check is
 * running. Each failure of the check is logged and passed over, so the sign-in channels and
 * attribution are still set up afterwards. A world must exist when the routine runs, because it is
 * dereferenced at once.
 */
#include "shell/platform/ChannelStartup.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/io/Environment.h"
#include "shell/app/Facade.h"
#include "shell/platform/AppleSignInManager.h"
#include "shell/platform/FacebookManager.h"
#include "shell/platform/GoogleSignInManager.h"
#include "shell/platform/MessagingSdk.h"
#include "shell/platform/PlatformUtilsSharp.h"
#include "shell/platform/PushMessageManager.h"

engine::Routine<> ChannelStartup::ChannelDoStartup() {
    MessagingSdk& sdk = MessagingSdk::Of(*Facade::GetWorld());
    std::shared_ptr<DependencyCheckTask> task;
    try {
        task = sdk.CheckAndFixDependenciesAsync();
    } catch (const std::exception& e) {
        // The task stays null after an exception, which skips the wait and the push start-up
        // below.
        engine::Log::Error(std::string("Firebase Error ") + e.what());
    }
    if (task) {
        co_await task;
        if (task->Result() == DependencyStatus::Available) {
            sdk.TouchDefaultInstance();
            PushMessageManager::Init();
        } else {
            engine::Log::Error("Could not resolve all Firebase dependencies: " +
                               std::string(DependencyStatusName(task->Result())));
        }
    }
    AppleSignInManager::Register();
    GoogleSignInManager::Register();
    FacebookManager::Register();
    // Without an environment both strings stay empty and attribution is still initialised with
    // them.
    std::string key, appId;
    if (engine::Environment::HasCurrent()) {
        const engine::Settings& settings = engine::Environment::Current().GetSettings();
        key = settings.GetString(AttributionKeySetting);
        appId = settings.GetString(AppStoreIdSetting);
    }
    PlatformUtilsSharp::InitAppsFlyer(key, appId);
}
