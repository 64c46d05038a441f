/*
 * Gives scripts static platform calls and receives the Google sign-in result as a scene component.
 * Creating the component publishes it as Instance, hands the activity to the Java helpers on
 * Android and starts a routine that fills Adid a frame later. The static Java calls go through
 * PlatformServices::Current(), which throws when no world is running. Sign-in JSON passes from
 * ReceiveMessage through OnGPlusSignIn to the registered callback. The shared state is static, so
 * it outlasts a world until Reset clears it.
 */
#include "shell/platform/PlatformUtilsSharp.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/app/Facade.h"
#include "shell/platform/AttributionSdk.h"
#include "shell/platform/PlatformServices.h"

PlatformUtilsSharp* PlatformUtilsSharp::Instance = nullptr;
std::function<void(const std::string&)> PlatformUtilsSharp::onGPlusLoginCallback;
std::string PlatformUtilsSharp::Adid;
std::optional<bool> PlatformUtilsSharp::_IsNotchDevice;

void PlatformUtilsSharp::Reset() {
    Instance = nullptr;
    onGPlusLoginCallback = nullptr;
    Adid.clear();
    _IsNotchDevice.reset();
}

void PlatformUtilsSharp::OnCreate() {
    Instance = this;
    PlatformServices& platform = PlatformServices::Of(GetWorld());
    if (platform.IsAndroid()) {
        engine::JavaBridge& java = platform.Java();
        // Both helpers take the running activity. A Java exception here leaves OnCreate before the
        // advertising-id routine is started.
        auto activity = java.GetStatic<engine::JavaObject>(PlayerActivityClass, "currentActivity");
        java.CallStatic(URLHelperClass, "init", activity);
        java.CallStatic(LuaHelperClass, "init", activity);
    }
    // The platform answers later, on the main thread: on desktop on the next
    // frame, with the id of the setting "advertisingId" (none: empty).
    StartRoutine([]() -> engine::Routine<> {
        // The closure is a temporary, gone by the time the routine resumes, so it must capture
        // nothing. OnAdvertisingId is static and needs no instance.
        co_await engine::NextFrame{};
        std::string id;
        if (engine::Environment::HasCurrent())
            id = engine::Environment::Current().GetSettings().GetString(AdvertisingIdSetting);
        OnAdvertisingId(id, !id.empty(), {});
    }());
}

void PlatformUtilsSharp::OnAdvertisingId(const std::string& id, bool, const std::string& error) {
    Adid = id;
    // An advertising id identifies the player to ad networks: the log shows
    // only whether one came.
    if (error.empty())
        engine::Log::Info(std::string("Adid: ") + (Adid.empty() ? "" : "<secret>"));
    else
        engine::Log::Error("retrive adid failed: " + error);
}

void PlatformUtilsSharp::OnGPlusSignIn(const std::string& jsonStr) {
    // A result that arrives while no callback is set is dropped.
    if (onGPlusLoginCallback) onGPlusLoginCallback(jsonStr);
}

bool PlatformUtilsSharp::ReceiveMessage(std::string_view name, const engine::MessageArgs& args) {
    if (name != "OnGPlusSignIn") return false;
    OnGPlusSignIn(args.stringParameter);
    return true;
}

void PlatformUtilsSharp::OpenUrl(const std::string& url) {
    PlatformServices::Current().Java().CallStatic(URLHelperClass, "openURL", url);
}

void PlatformUtilsSharp::QuitGame() {
    PlatformServices& platform = PlatformServices::Current();
    // Platforms other than these two do nothing. Current() has already thrown if there is no
    // world, so the iOS branch can use GetWorld() unchecked.
    if (platform.IsAndroid())
        platform.Java().CallStatic(LuaHelperClass, "quitGame");
    else if (platform.IsIPhone())
        Facade::GetWorld()->GetApplication().Quit();
}

std::string PlatformUtilsSharp::MapIosLanguageTag(std::string_view tag) {
    // "zh-Hans-CN" gives "zh", while "zh-TW" and a bare "zh" both give "zh-Hant".
    if (tag.starts_with("zh")) return tag.starts_with("zh-Hans") ? "zh" : "zh-Hant";
    // "pt-BR" is cut at index 2 to "pt". Without a hyphen find returns npos, so substr keeps the
    // whole tag.
    return std::string(tag.substr(0, tag.find('-')));
}

std::string PlatformUtilsSharp::GetLocalLanguage() {
    PlatformServices& platform = PlatformServices::Current();
    if (platform.IsAndroid()) return platform.Java().CallStatic<std::string>(LuaHelperClass, "getLocalLanguage");
    return "en";
}

bool PlatformUtilsSharp::IsNotchDevice() {
    // The test is whether an answer is held, not its value, so a false answer is cached too. The
    // assignment happens only after the call returns, so an exception leaves the cache empty.
    if (!_IsNotchDevice) _IsNotchDevice = PlatformServices::Current().Java().CallStatic<bool>(LuaHelperClass, "isLiuhai");
    return *_IsNotchDevice;
}

void PlatformUtilsSharp::ContactUs(const std::string& destination, const std::string& title, const std::string& content) {
    PlatformServices& platform = PlatformServices::Current();
    if (platform.IsAndroid()) platform.Java().CallStatic(LuaHelperClass, "showContact", destination, title, content);
}

bool PlatformUtilsSharp::IsShowDownloadPrompt() { return !PlatformServices::Current().IsAndroid(); }

std::string PlatformUtilsSharp::GetVersion() {
    PlatformServices& platform = PlatformServices::Current();
    if (platform.IsAndroid()) {
        auto version = platform.Java().CallStatic<std::string>(LuaHelperClass, "getAppVersion");
        engine::Log::Info("version: " + version);
        return version;
    }
    // Off Android the result is an empty string, which callers must accept.
    if (platform.IsIPhone()) engine::Log::Info("version: ");
    return {};
}

void PlatformUtilsSharp::InitAppsFlyer(const std::string& key, const std::string& id) {
    engine::World* world = Facade::GetWorld();
    if (!world) throw std::logic_error("InitAppsFlyer with no running world");
    AttributionSdk& sdk = AttributionSdk::Of(*world);
    // The key and id go in first and the debug flag is set before the start. Unlike TrackEvent,
    // which silently drops an event when there is no world, this method throws.
    sdk.InitSDK(key, id);
    sdk.SetIsDebug(true);
    sdk.StartSDK();
}

void PlatformUtilsSharp::TrackEvent(const std::string& eventName,
                                    const std::map<std::string, std::string>& eventValues) {
    engine::World* world = Facade::GetWorld();
    if (world) AttributionSdk::Of(*world).SendEvent(eventName, eventValues);
}
