#pragma once
// Platform utilities for scripts and the hot update: web addresses, quitting,
// language and version, attribution, and the receiver of the Java Google
// sign-in result ("OnGPlusSignIn"). Java calls are made on Android only where
// an operation has an Android branch; a Java exception reaches the caller.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/MessageReceiver.h"

class PlatformUtilsSharp : public engine::Behaviour, public engine::MessageReceiver {
public:
    std::string_view TypeName() const override { return "PlatformUtilsSharp"; }

    // Our engine's Android activity class, whose static "currentActivity" is the running activity.
    static constexpr const char* PlayerActivityClass = "com.cellars.engine.PlayerActivity";
    static constexpr const char* URLHelperClass = "com.game.utils.URLHelper";
    static constexpr const char* LuaHelperClass = "com.game.framework.MobilerLuaHelper";

    // The component of the running scene; set on creation.
    static PlatformUtilsSharp* Instance;
    // Set by the Google sign-in channel; called by OnGPlusSignIn.
    static std::function<void(const std::string&)> onGPlusLoginCallback;

    void OnCreate() override;

    // Message target of the Java Google class.
    void OnGPlusSignIn(const std::string& jsonStr);
    // Messages sent to this object by name: "OnGPlusSignIn".
    bool ReceiveMessage(std::string_view name, const engine::MessageArgs& args) override;

    static void OpenUrl(const std::string& url);
    static void QuitGame();
    // Android: the Java answer unchanged; iOS: the mapped language tag; elsewhere "en".
    static std::string GetLocalLanguage();
    // iOS tag mapping: "zh-Hans..." -> "zh", other "zh..." -> "zh-Hant", else the primary subtag.
    static std::string MapIosLanguageTag(std::string_view tag);
    static bool IsShowDownloadPrompt();
    // Asks the Java side once per run ("isLiuhai"); nothing is kept after a failed call.
    static bool IsNotchDevice();
    static std::string GetAdid() { return Adid; }
    static std::string GetVersion();
    static std::string GetUniversalLinkURL() { return {}; }
    static void Rate() {}
    static void ChannelRate() {}
    // Android: the Java contact form ("showContact"); elsewhere nothing.
    static void ContactUs(const std::string& destination, const std::string& title, const std::string& content);
    static void ChannelContactUs(const std::string& destination, const std::string& title, const std::string& content) {
        ContactUs(destination, title, content);
    }

    // Initialises the attribution layer with the developer key and the App
    // Store id, switches its debug logging on and starts it. The key is never logged.
    static void InitAppsFlyer(const std::string& key, const std::string& id);
    static void TrackEvent(const std::string& eventName, const std::map<std::string, std::string>& eventValues);

    // The advertising id; empty until the platform answers.
    static std::string Adid;
    // Setting read by the desktop's advertising-id source (none: an empty id).
    static constexpr const char* AdvertisingIdSetting = "advertisingId";
    // Advertising-id answer (delivered on the main thread). The id itself is
    // not logged.
    static void OnAdvertisingId(const std::string& id, bool trackingEnabled, const std::string& error);

    // Clears the statics (a new run of the player in the same process, tests).
    static void Reset();

private:
    static std::optional<bool> _IsNotchDevice;
};
