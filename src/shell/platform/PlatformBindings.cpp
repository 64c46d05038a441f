/*
 * Exposes the platform layer to Lua: sign-in, sharing, notifications, device utilities, crash
 * reports and the voice codec. One registry entry runs a binding function per area, and each of
 * them registers classes with their functions and properties. Functions whose types suit the
 * binder are registered directly; lambdas adapt the rest by unpacking Out parameters, turning Lua
 * tables into text maps, wrapping Lua functions as callbacks or sharing codec buffers. Most
 * property lambdas read the C++ value when they are called, so scripts see its current state.
 */
#include "shell/platform/PlatformBindings.h"

#include <map>
#include <optional>
#include <string>

#include "bind/BinderRegistry.h"
#include "bind/Class.h"
#include "bind/HostArrayOf.h"
#include "bind/LuaFunction.h"
#include "bind/LuaRef.h"
#include "bind/Out.h"
#include "shell/diag/FPSCalculator.h"
#include "shell/platform/AndroidTapticManager.h"
#include "shell/platform/CrashLogger.h"
#include "shell/platform/FacebookManager.h"
#include "shell/platform/FcmManager.h"
#include "shell/platform/LocalNotificationService.h"
#include "shell/platform/OpencoreCodec.h"
#include "shell/platform/PlatformUtilsSharp.h"
#include "shell/platform/PushMessageManager.h"
#include "shell/platform/SignInManager.h"

namespace {

using bindings::Out;
using OptText = std::optional<std::string>;

// Event parameters as scripts give them: a table of names to strings,
// numbers or booleans, sent as text.
std::map<std::string, std::string> TextMap(lua_State* L, const bindings::LuaRef& table) {
    std::map<std::string, std::string> out;
    // Anything but a table, nil included, gives an empty map, so scripts may leave the parameters
    // out.
    if (table.Type() != LUA_TTABLE) return out;
    auto text = [L](int idx) -> std::string {
        switch (lua_type(L, idx)) {
            case LUA_TBOOLEAN: return lua_toboolean(L, idx) ? "true" : "false";
            case LUA_TNUMBER:
            case LUA_TSTRING: {
                lua_pushvalue(L, idx);  // a copy: converting the key itself would upset lua_next
                std::size_t n = 0;
                const char* s = lua_tolstring(L, -1, &n);
                // Built from pointer and length, so a string with zero bytes inside is kept whole.
                // The copy has to be made before the pop, after which Lua may free the converted
                // text.
                std::string value(s, n);
                lua_pop(L, 1);
                return value;
            }
            default: return {};
        }
    };
    table.Push(L);   // t
    lua_pushnil(L);  // t, nil
    while (lua_next(L, -2) != 0) {  // t, k, v
        // text() leaves the stack as it found it, so both indices hold in whichever order the two
        // calls run. Values of other types become empty strings. The keys 1 and "1" both become
        // "1", and the one visited later wins.
        out[text(-2)] = text(-1);
        // Drops the value but leaves the key, from which lua_next finds the following entry. When
        // the walk ends lua_next has popped the key as well, so only the table is left for the
        // last pop.
        lua_pop(L, 1);  // t, k
    }
    lua_pop(L, 1);
    return out;
}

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
                    // The manager is handed the plain optionals inside the Out wrappers. As
                    // optionals, the id and token can be absent, which an empty string could not
                    // express.
                    SignInManager::GetUserIDAndToken(channel, userID.value, token.value);
                })
        .Static("GetProfile", [](const std::string& channel, Out<std::string>& name, Out<std::string>& gender,
                                 Out<OptText>& email) {
            SignInManager::GetProfile(channel, name.value, gender.value, email.value);
        });
    // The Facebook channel's own operations, as the registered channel answers
    // them (an unregistered one answers as an unknown channel).
    auto facebook = [] { return static_cast<FacebookManager*>(SignInManager::Find(FacebookManager::ChannelName)); };
    // Each lambda looks the channel up again when called, so registering or removing it later
    // takes effect without binding anew. The static_cast is unchecked: whatever is registered
    // under FacebookManager::ChannelName must really be a FacebookManager. Without one, the
    // actions do nothing, the queries answer false or 0, and the text properties are empty.
    bindings::Class<FacebookManager>(L, "FacebookManager")
        .Static("Login", [facebook] { if (auto* f = facebook()) f->Login(); })
        .Static("Logout", [facebook] { if (auto* f = facebook()) f->Logout(); })
        .Static("IsLogging", [facebook] { auto* f = facebook(); return f && f->IsLogging(); })
        .Static("hasLogin", [facebook] { auto* f = facebook(); return f && f->hasLogin(); })
        .Static("LoginResultState", [facebook] { auto* f = facebook(); return f ? f->LoginResultState() : 0; })
        .Static("GetUserIDAndToken", [facebook](Out<OptText>& userID, Out<OptText>& token) {
            // With no channel registered, the Out values keep what they were constructed with.
            if (auto* f = facebook()) f->GetUserIDAndToken(userID.value, token.value);
        })
        .Static("GetProfile", [facebook](Out<std::string>& name, Out<std::string>& gender, Out<OptText>& email) {
            if (auto* f = facebook()) f->GetProfile(name.value, gender.value, email.value);
        })
        .StaticProperty("UserID", [facebook] { auto* f = facebook(); return f ? f->UserID() : std::string(); })
        .StaticProperty("TokenString", [facebook] { auto* f = facebook(); return f ? f->TokenString() : std::string(); })
        .Static("TrackEvent", [](lua_State* L, const std::string& name, bindings::LuaRef param) {
            // The table is turned into a text map before the call, so the tracking code gets no
            // Lua value to keep or convert.
            FacebookManager::TrackEvent(name, TextMap(L, param));
        })
        .Static("TrackLevelAchievedEvent", &FacebookManager::TrackLevelAchievedEvent)
        // Sharing: the flags, the last native result, the script's callback.
        .StaticProperty("shareResult", [] { return FacebookManager::shareResult; })
        .StaticProperty("isSharing", [] { return FacebookManager::isSharing; })
        .StaticProperty("isUploadImg", [] { return FacebookManager::isUploadImg; })
        .StaticProperty("shareCallback", [] { return FacebookManager::shareCallback; },
                        [](std::optional<bindings::LuaFunction> fn) {
                            // Cleared first, so assigning nil removes the callback. Otherwise the
                            // stored lambda owns a copy of the Lua function, because fn is gone
                            // once the setter returns while a share may report much later.
                            FacebookManager::shareCallback = nullptr;
                            if (fn) FacebookManager::shareCallback = [f = *fn](int result, const std::string& error) { f.Call(result, error); };
                        })
        .Static("InitShare", &FacebookManager::InitShare)
        .Static("ShareLinkWithImage", [](const std::string& imgUrl, const std::string& title) {
            // Mind the argument order: this two-string form takes the image address first, while
            // the four-string form below takes it last, after the page address, title and
            // description.
            FacebookManager::ShareLinkWithImage(imgUrl, title);
        })
        .Static("ShareLinkWithImage", [](const std::string& url, const std::string& title, const std::string& description,
                                         const std::string& imgUrl) {
            FacebookManager::ShareLinkWithImage(url, title, description, imgUrl);
        })
        .Static("FeedShareWithImage", &FacebookManager::FeedShareWithImage)
        .Static("SetDialogMode", &FacebookManager::SetDialogMode)
        .Static("CheckFbIsInstall", &FacebookManager::CheckFbIsInstall)
        .Static("FaceBookShareEnable", &FacebookManager::FaceBookShareEnable);
    bindings::Class<FacebookManager::FBShareResult>(L, "FBShareResult")
        .Property("type", &FacebookManager::FBShareResult::type)
        .Property("error", &FacebookManager::FBShareResult::error);
}

void BindNotifications(lua_State* L) {
    // Scripts fetch the instance through Inst and call the methods on it. Inst passes a pointer,
    // so they work on the one shared service and not on a copy. The iOS functions, empty in this
    // class, are left unbound.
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
            // A callback left out becomes an empty std::function, which the receiver can test for;
            // wrapping it regardless would dereference an empty optional. A given one is copied
            // into the lambda, since the answer may come after this call has returned and its
            // parameters are gone.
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
        .Static("ChannelRate", &PlatformUtilsSharp::ChannelRate)
        .Static("ContactUs", &PlatformUtilsSharp::ContactUs)
        .Static("ChannelContactUs", &PlatformUtilsSharp::ChannelContactUs)
        .Static("TrackEvent", [](lua_State* L, const std::string& name, bindings::LuaRef values) {
            // Follows the same conversion as FacebookManager's TrackEvent, so a script table such
            // as {level = 3, won = true} arrives as "level" = "3" and "won" = "true".
            PlatformUtilsSharp::TrackEvent(name, TextMap(L, values));
        });
    bindings::Class<AndroidTapticManager>(L, "AndroidTapticManager")
        .Static("HapticFeedback", &AndroidTapticManager::HapticFeedback);
    bindings::Class<FPSCalculator>(L, "FPSCalculator")
        .StaticProperty("MediumFps", [] { return FPSCalculator::Instance().MediumFps(); });
}

// The codec hands out its shared buffers: scripts get them as host arrays
// over the same storage (nil on failure), plus the count of valid elements.
template <class T>
bindings::LuaRef SharedArray(lua_State* L, std::shared_ptr<std::vector<T>> buffer) {
    // A null buffer, the codec's mark of failure, becomes an empty reference, which scripts see as
    // nil.
    if (!buffer) return {};
    bindings::Convert<std::vector<T>>::Push(L, std::move(buffer));
    // The reference is taken while the array is on top of the stack; the pop then restores the
    // stack, and the reference alone keeps the array reachable for the caller.
    bindings::LuaRef ref(L, -1);
    lua_pop(L, 1);
    return ref;
}

void BindCrashReports(lua_State* L) {
    // Static fields as properties; scripts set who and where the player is.
    auto text = [](std::string* field) {
        // Builds a getter and a setter around one string. Both capture the bare pointer, which is
        // sound only for objects that live as long as the bindings, as the static members below
        // do. The getter returns a copy, so a script changes the field only by assigning the
        // property.
        return std::pair([field] { return *field; }, [field](std::string v) { *field = std::move(v); });
    };
    auto [getBundle, setBundle] = text(&CrashLogger::sBundleID);
    auto [getUser, setUser] = text(&CrashLogger::sUserID);
    auto [getServer, setServer] = text(&CrashLogger::sServerID);
    auto [getVersion, setVersion] = text(&CrashLogger::sVersion);
    // The instance property reads the pointer at each access, so it follows a later change of
    // CrashLogger::instance. sInitSuccess is a plain variable while sIsTest is a pair of
    // functions, yet scripts use both alike as readable and writable properties.
    bindings::Class<CrashLogger>(L, "CrashLogger")
        .StaticProperty("instance", [] { return CrashLogger::instance; })
        .StaticProperty("sBundleID", getBundle, setBundle)
        .StaticProperty("sUserID", getUser, setUser)
        .StaticProperty("sServerID", getServer, setServer)
        .StaticProperty("sVersion", getVersion, setVersion)
        .StaticProperty("sInitSuccess", [] { return CrashLogger::sInitSuccess; },
                        [](bool v) { CrashLogger::sInitSuccess = v; })
        .StaticProperty("sIsTest", [] { return CrashLogger::sIsTest(); }, [](bool v) { CrashLogger::sIsTest(v); })
        .Method("AddLog", &CrashLogger::AddLog)
        .Method("Update", &CrashLogger::Update);
}

void BindVoice(lua_State* L) {
    bindings::Class<OpencoreCodec>(L, "OpencoreCodec")
        .StaticProperty("SAMPLE_FRAME_RATE", [] { return OpencoreCodec::SAMPLE_FRAME_RATE; })
        .Static("encode",
                [](lua_State* L, const std::vector<std::int16_t>& input, int len, int mode,
                   Out<bindings::LuaRef>& output, Out<int>& size) {
                    OpencoreCodec::Bytes bytes;
                    // encode writes the count straight into size.value, and on failure sets it to
                    // 0 with bytes null, so the script gets false, nil and 0. The array is the
                    // whole buffer, at least 10240 elements, so the count marks where the data
                    // ends: one 160-sample frame at mode 7 gives 6 magic bytes, a header and 31
                    // speech bytes, 38 in all.
                    bool ok = OpencoreCodec::encode(input, len, mode, bytes, size.value);
                    output.value = SharedArray(L, std::move(bytes));
                    return ok;
                })
        .Static("decode", [](lua_State* L, const std::vector<std::uint8_t>& input, int len,
                             Out<bindings::LuaRef>& output, Out<int>& size) {
            OpencoreCodec::Samples samples;
            // The count is in samples here, not bytes: that 38-byte image decodes to 160. As with
            // encode, the next decode writes into the same storage, so a script must copy what it
            // wants to keep.
            bool ok = OpencoreCodec::decode(input, len, samples, size.value);
            output.value = SharedArray(L, std::move(samples));
            return ok;
        });
}

}  // namespace

void AddPlatformBinders(bindings::BinderRegistry& reg) {
    // Nothing is bound at this point: the registry gets one entry named "platform", whose lambda
    // binds all five groups into the Lua state it is given. A new group needs its call added here,
    // or scripts will not find its classes.
    reg.Add("platform", [](lua_State* L) {
        BindSignIn(L);
        BindNotifications(L);
        BindUtilities(L);
        BindVoice(L);
        BindCrashReports(L);
    });
}
