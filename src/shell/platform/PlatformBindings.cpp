#include "shell/platform/PlatformBindings.h"

#include <optional>
#include <string>

#include "bind/BinderRegistry.h"
#include "bind/Class.h"
#include "bind/LuaFunction.h"
#include "bind/Out.h"
#include "shell/diag/FPSCalculator.h"
#include "shell/platform/FacebookManager.h"
#include "shell/platform/FcmManager.h"
#include "shell/platform/LocalNotificationService.h"
#include "shell/platform/PlatformUtilsSharp.h"
#include "shell/platform/PushMessageManager.h"
#include "shell/platform/SignInManager.h"

namespace {

using bindings::Out;
using OptText = std::optional<std::string>;

void BindSignIn(lua_State* L) {
    bindings::Class<SignInManager>(L, "SignInManager")
        .Static("hasSignInAbility", &SignInManager::hasSignInAbility)
        .Static("Login", &SignInManager::Login)
        .Static("Logout", &SignInManager::Logout)
        .Static("IsLogging", &SignInManager::IsLogging)
        .Static("hasLogin", &SignInManager::hasLogin)
        .Static("LoginResultState", &SignInManager::LoginResultState)
        .Static("GetUserIDAndToken",
                [](const std::string& channel, Out<OptText>& userID, Out<OptText>& token) {
                    SignInManager::GetUserIDAndToken(channel, userID.value, token.value);
                })
        .Static("GetProfile", [](const std::string& channel, Out<std::string>& name, Out<std::string>& gender,
                                 Out<OptText>& email) {
            SignInManager::GetProfile(channel, name.value, gender.value, email.value);
        });
    bindings::Class<FacebookManager>(L, "FacebookManager")
        .Static("TrackLevelAchievedEvent", &FacebookManager::TrackLevelAchievedEvent);
}

void BindNotifications(lua_State* L) {
    bindings::Class<LocalNotificationService>(L, "LocalNotificationService")
        .StaticProperty("Inst", [] { return &LocalNotificationService::Inst(); })
        .Method("Init", &LocalNotificationService::Init)
        .Method("CreateNotification", &LocalNotificationService::CreateNotification)
        .Method("CancelNotification", &LocalNotificationService::CancelNotification);
    bindings::Class<PushMessageManager>(L, "PushMessageManager")
        .StaticProperty("Token", [] { return PushMessageManager::Token; },
                        [](OptText token) { PushMessageManager::Token = std::move(token); })
        .Static("Init", &PushMessageManager::Init)
        .Static("Destroy", &PushMessageManager::Destroy)
        .Static("Subscribe", [](const std::string& topic, std::optional<bindings::LuaFunction> callback) {
            FcmManager::SubscribeAsync(topic, callback ? std::function<void(bool)>([cb = *callback](bool ok) { cb.Call(ok); })
                                                       : std::function<void(bool)>());
        })
        .Static("Unsubscribe", [](const std::string& topic, std::optional<bindings::LuaFunction> callback) {
            FcmManager::UnsubscribeAsync(topic, callback ? std::function<void(bool)>([cb = *callback](bool ok) { cb.Call(ok); })
                                                         : std::function<void(bool)>());
        });
}

void BindUtilities(lua_State* L) {
    bindings::Class<PlatformUtilsSharp>(L, "PlatformUtilsSharp")
        .Static("OpenUrl", &PlatformUtilsSharp::OpenUrl)
        .Static("QuitGame", &PlatformUtilsSharp::QuitGame)
        .Static("GetLocalLanguage", &PlatformUtilsSharp::GetLocalLanguage)
        .Static("IsShowDownloadPrompt", &PlatformUtilsSharp::IsShowDownloadPrompt)
        .Static("IsNotchDevice", &PlatformUtilsSharp::IsNotchDevice)
        .Static("GetAdid", &PlatformUtilsSharp::GetAdid)
        .Static("GetVersion", &PlatformUtilsSharp::GetVersion)
        .Static("GetUniversalLinkURL", &PlatformUtilsSharp::GetUniversalLinkURL)
        .Static("Rate", &PlatformUtilsSharp::Rate)
        .Static("ChannelRate", &PlatformUtilsSharp::ChannelRate);
    bindings::Class<FPSCalculator>(L, "FPSCalculator")
        .StaticProperty("MediumFps", [] { return FPSCalculator::Instance().MediumFps(); });
}

}  // namespace

void AddPlatformBinders(bindings::BinderRegistry& reg) {
    reg.Add("platform", [](lua_State* L) {
        BindSignIn(L);
        BindNotifications(L);
        BindUtilities(L);
    });
}
