/*
 * Puts login, event tracking, sharing and image upload on top of the FacebookSdk of the running
 * world. The state of a login lives in the current LoginFBRequest, while the user id and token are
 * read from the SDK's access token. Sharing has two routes: the SDK's own share call, answered in
 * ShareCallback, and a Java utility on Android, answered in NativeShareCallback through the proxy
 * that InitShare installs. The Java route keeps its progress in static members, so it follows one
 * share at a time.
 */
#include "shell/platform/FacebookManager.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/app/Facade.h"
#include "shell/platform/FacebookSdk.h"
#include "shell/platform/PlatformServices.h"
#include "shell/platform/PlatformUtilsSharp.h"
#include "shell/platform/SignInManager.h"

std::optional<FacebookManager::FBShareResult> FacebookManager::shareResult;
bool FacebookManager::isUploadImg = false;
std::function<void(int, const std::string&)> FacebookManager::shareCallback;
bool FacebookManager::isSharing = false;

// Looks the SDK up on each call instead of keeping a reference, so it follows the current world.
// Throws std::logic_error without one, and so does each method here that goes through it.
FacebookSdk& FacebookManager::Sdk() {
    engine::World* world = Facade::GetWorld();
    if (!world) throw std::logic_error("the Facebook channel needs a running world");
    return FacebookSdk::Of(*world);
}

void FacebookManager::Register() {
    auto channel = std::make_shared<FacebookManager>();
    channel->Init();
    SignInManager::Add(ChannelName, std::move(channel));
}

// An SDK that is already initialised is only activated; otherwise activation waits for
// InitCallback.
void FacebookManager::Init() {
    if (Sdk().IsInitialized()) {
        Sdk().ActivateApp();
        return;
    }
    Sdk().Init(&FacebookManager::InitCallback, &FacebookManager::OnHideGame);
}

void FacebookManager::InitCallback() {
    if (Sdk().IsInitialized())
        Sdk().ActivateApp();
    else
        engine::Log::Error("Failed to Initialize the Facebook SDK");
    if (Sdk().CurrentAccessToken()) engine::Log::Info("LoginCallback ");
}

void FacebookManager::OnHideGame(bool isGameShown) {
    // Hiding sets the time scale to 0 and showing sets it to 1, so a different scale from before
    // is not restored. With no world there is nothing to pause, and the call does nothing.
    if (engine::World* world = Facade::GetWorld()) world->SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void FacebookManager::Login() {
    // A second call during a running login is ignored, so the first request is not replaced before
    // it has answered.
    if (currentLoginRequest && currentLoginRequest->isLogging) return;
    // A new object for each attempt drops the previous attempt's state and user name.
    currentLoginRequest = std::make_shared<LoginFBRequest>();
    currentLoginRequest->Start();
}

bool FacebookManager::IsLogging() { return currentLoginRequest && currentLoginRequest->IsRunning(); }

int FacebookManager::LoginResultState() { return currentLoginRequest ? currentLoginRequest->loginState : 0; }

bool FacebookManager::hasLogin() { return Sdk().IsLoggedIn(); }

void FacebookManager::Logout() {
    Sdk().LogOut();
    if (engine::Environment::HasCurrent()) engine::Environment::Current().Prefs().SetInt("FB_LOGIN", 0);
}

// Gives an empty string without an access token, so after a logout no earlier id is repeated from
// here.
std::string FacebookManager::UserID() const {
    return Sdk().CurrentAccessToken() ? Sdk().CurrentAccessToken()->userId : std::string();
}

std::string FacebookManager::TokenString() const {
    return Sdk().CurrentAccessToken() ? Sdk().CurrentAccessToken()->tokenString : std::string();
}

void FacebookManager::GetUserIDAndToken(std::optional<std::string>& userID, std::optional<std::string>& token) {
    userID = UserID();
    token = TokenString();
}

void FacebookManager::GetProfile(std::string& name, std::string& gender, std::optional<std::string>& email) {
    gender.clear();
    email = std::string();
    // The name comes from the login request, not from the SDK: it is empty before the first login
    // and while one is running.
    name = currentLoginRequest && !currentLoginRequest->isLogging ? currentLoginRequest->UserName : std::string();
}

void FacebookManager::TrackEvent(const std::string& eventName, const std::map<std::string, std::string>& param) {
    Sdk().LogAppEvent(eventName, param);
}

void FacebookManager::TrackLevelAchievedEvent(const std::string& eventName, int level) {
    Sdk().LogAppEvent(eventName, {{"level", std::to_string(level)}});
}

// ------------------------------------------------------------------ sharing

engine::JavaValue FacebookManager::FacebookAndroidCallBack::Invoke(std::string_view method,
                                                                   std::span<const engine::JavaValue> args) const {
    // Calls with another method name or argument count are ignored, and the count is checked
    // before the arguments are read.
    if (method == "callBack" && args.size() == 2 && callback) callback(args[0].AsInt(), args[1].AsString());
    return {};
}

void FacebookManager::ResetShare() {
    shareResult.reset();
    isUploadImg = false;
    shareCallback = nullptr;
    isSharing = false;
}

// Has to run before an Android share, since it hands Java the proxy through which the answer
// returns. Elsewhere it does nothing.
void FacebookManager::InitShare() {
    PlatformServices& platform = PlatformServices::Current();
    if (!platform.IsAndroid()) return;
    engine::JavaBridge& java = platform.Java();
    auto activity = java.GetStatic<engine::JavaObject>(PlatformUtilsSharp::PlayerActivityClass, "currentActivity");
    // Java calls back on its own thread: the answer is carried to the main
    // thread before it reaches the flags and the script's callback.
    auto forward = std::make_shared<FacebookAndroidCallBack>(
        [post = platform.MainThreadPoster()](int result, const std::string& error) {
            // The result and the text are captured by copy, because the posted step runs after
            // this Java call may have returned.
            post([result, error] { NativeShareCallback(result, error); });
        });
    // The proxy's handler shares ownership of the forwarder, which keeps it alive after InitShare
    // returns.
    auto proxy = java.CreateProxy(FacebookAndroidCallBack::JavaInterface,
                                  [forward](std::string_view method, std::span<const engine::JavaValue> args) {
                                      return forward->Invoke(method, args);
                                  });
    java.CallStatic(ShareUtilsClass, "Init", activity, proxy);
}

void FacebookManager::ShareLinkWithImage(const std::string& imgUrl, const std::string& title) {
    // The old answer is dropped before the new share starts, so a value in shareResult afterwards
    // is from this share.
    shareResult.reset();
    isSharing = true;
    PlatformServices& platform = PlatformServices::Current();
    if (platform.IsAndroid()) platform.Java().CallStatic(ShareUtilsClass, "SharePhoto", imgUrl, title);
}

void FacebookManager::NativeShareCallback(int result, const std::string& error) {
    // 2 is logged as a cancel, 3 as an error and each other value as a success. The code affects
    // only the logging here; it is passed on unchanged.
    if (result == 2)
        engine::Log::Info("ShareCallback Cancel " + error);
    else if (result == 3)
        engine::Log::Error("ShareCallback Error " + error);
    else
        engine::Log::Info("ShareCallback Succ " + error);
    // The callback runs before the result is stored, so inside it isSharing has not yet been
    // cleared and shareResult does not yet hold this answer.
    if (shareCallback) shareCallback(result, error);
    shareResult = FBShareResult{result, error};
    isSharing = false;
}

void FacebookManager::ShareLinkWithImage(const std::string& url, const std::string& contentTitle,
                                         const std::string& contentDescription, const std::string& imgUrl) {
    // The leading flag is the only difference from FeedShareWithImage, which passes true; both are
    // answered in ShareCallback.
    Sdk().Share({false, url, contentTitle, contentDescription, imgUrl}, &FacebookManager::ShareCallback);
}

void FacebookManager::FeedShareWithImage(const std::string& url, const std::string& contentTitle,
                                         const std::string& contentDescription, const std::string& imgUrl) {
    Sdk().Share({true, url, contentTitle, contentDescription, imgUrl}, &FacebookManager::ShareCallback);
}

void FacebookManager::ShareCallback(const FacebookSdk::ShareResult& result) {
    if (result.error.empty())
        engine::Log::Info("ShareCallback Succ " + result.rawResult);
    else
        engine::Log::Error("ShareCallback Error " + result.error);
    isUploadImg = false;
}

void FacebookManager::SetDialogMode(int mode) {
    engine::Log::Info("SetDialogMode " + std::to_string(mode));
    using Mode = FacebookSdk::ShareDialogMode;
    // The position is the mode number given by the caller, so the order matters: 2 selects Native.
    static constexpr Mode kModes[] = {Mode::Automatic, Mode::Feed, Mode::Native, Mode::Web};
    // Numbers outside 0 to 3 are logged above but leave the current dialog mode as it was.
    if (mode >= 0 && mode < 4) Sdk().SetShareDialogMode(kModes[mode]);
}

// Answers false off Android without asking; on Android the Java utility checks for the package
// through the current activity.
bool FacebookManager::CheckFbIsInstall() {
    PlatformServices& platform = PlatformServices::Current();
    if (!platform.IsAndroid()) return false;
    engine::JavaBridge& java = platform.Java();
    auto activity = java.GetStatic<engine::JavaObject>(PlatformUtilsSharp::PlayerActivityClass, "currentActivity");
    return java.CallStatic<bool>(PackageUtilClass, "checkPackageInstalled", activity, FacebookAppPackage);
}

// The parameters are taken by value because a coroutine can outlive its caller's variables.
engine::Routine<int> FacebookManager::UploadImg(std::vector<std::uint8_t> img, std::string imgUrl, bool showDialog) {
    engine::Log::Info("UploadImg " + std::to_string(img.size()) + " " + imgUrl);
    FacebookSdk& sdk = Sdk();
    sdk.UploadImageToMediaLibrary({imgUrl, "StillRook", showDialog}, &FacebookManager::UploadImgCallback);
    // The image bytes are moved into this request, so their size has to be logged before this
    // point.
    sdk.GraphPost({"me/photos", "image", "ScreenShot.png", std::move(img)}, &FacebookManager::UploadImgCallback);
    isUploadImg = true;
    co_await engine::NextFrame{};
    // The 1 means that both requests were handed to the SDK a frame ago, not that they succeeded;
    // their outcome arrives in UploadImgCallback.
    co_return 1;
}

// Serves both the media library upload and the photo post, so one UploadImg can lead to two
// answers here.
void FacebookManager::UploadImgCallback(const FacebookSdk::ShareResult& result) {
    if (result.error.empty())
        engine::Log::Info("UploadImgCallback Succ " + result.rawResult);
    else
        engine::Log::Error("UploadImgCallback Error " + result.error + " " + result.rawResult);
    isUploadImg = false;
}
