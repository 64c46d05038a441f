#pragma once
// The "Facebook" channel: sign-in through the social SDK, and its app events.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/platform/JavaValue.h"
#include "shell/platform/FacebookSdk.h"

#include "shell/platform/ISignInManager.h"
#include "shell/platform/LoginFBRequest.h"

class FacebookManager : public ISignInManager {
public:
    static constexpr const char* ChannelName = "Facebook";

    // The running world's SDK (Facade::GetWorld()); looked up on every call so
    // the channel, which lives for the process, never holds a dead world's SDK.
    // Throws std::logic_error with no world.
    static FacebookSdk& Sdk();

    // Creates the channel, calls Init() and stores it under "Facebook".
    static void Register();

    void Init() override;
    void Login() override;
    bool IsLogging() override;
    int LoginResultState() override;
    void Logout() override;
    bool hasLogin() override;
    void GetUserIDAndToken(std::optional<std::string>& userID, std::optional<std::string>& token) override;
    void GetProfile(std::string& name, std::string& gender, std::optional<std::string>& email) override;

    // SDK completions; they touch no channel state, so the SDK may outlive a channel.
    static void InitCallback();
    static void OnHideGame(bool isGameShown);

    std::string UserID() const;
    std::string TokenString() const;
    const std::shared_ptr<LoginFBRequest>& CurrentLoginRequest() const { return currentLoginRequest; }

    // App events through the SDK (no value to sum).
    static void TrackEvent(const std::string& eventName, const std::map<std::string, std::string>& param);
    static void TrackLevelAchievedEvent(const std::string& eventName, int level);

    // --- sharing (static) ---------------------------------------------------
    static constexpr const char* ShareUtilsClass = "com.game.framework.FacebookShareUtils";
    static constexpr const char* PackageUtilClass = "com.game.utils.PackageUtil";
    static constexpr const char* FacebookAppPackage = "com.facebook.katana";

    // A native share's outcome: 2 cancelled, 3 failed, any other value shared.
    struct FBShareResult {
        int type = 0;
        std::string error;
    };
    // The shell's side of the Java share callback interface.
    class FacebookAndroidCallBack {
    public:
        static constexpr const char* JavaInterface = "com.game.framework.FacebookShareUtils$FacebookAndroidCallBack";
        explicit FacebookAndroidCallBack(std::function<void(int, const std::string&)> cb) : callback(std::move(cb)) {}
        // "callBack"(int, String) goes to `callback`; other names are ignored; Java gets null.
        engine::JavaValue Invoke(std::string_view method, std::span<const engine::JavaValue> args) const;
        std::function<void(int, const std::string&)> callback;
    };

    static std::optional<FBShareResult> shareResult;  // the last native share's; empty while one runs
    static bool isUploadImg;
    static std::function<void(int, const std::string&)> shareCallback;  // set by scripts
    static bool isSharing;

    // Android: hands the Java share class the activity and a callback whose
    // answers reach NativeShareCallback on the main thread.
    static void InitShare();
    // Native photo share (Android: Java "SharePhoto").
    static void ShareLinkWithImage(const std::string& imgUrl, const std::string& title);
    static void NativeShareCallback(int result, const std::string& error);
    // The SDK's share-link and feed dialogs; completion ShareCallback.
    static void ShareLinkWithImage(const std::string& url, const std::string& contentTitle,
                                   const std::string& contentDescription, const std::string& imgUrl);
    static void FeedShareWithImage(const std::string& url, const std::string& contentTitle,
                                   const std::string& contentDescription, const std::string& imgUrl);
    static void ShareCallback(const FacebookSdk::ShareResult& result);
    // 0 automatic, 1 feed, 2 native, 3 web; other values change nothing.
    static void SetDialogMode(int mode);
    static bool CheckFbIsInstall();
    static bool FaceBookShareEnable() { return true; }
    // Uploads a PNG to the player's media library and to "me/photos"; the
    // routine's value is 1. The first answer of the two ends isUploadImg.
    static engine::Routine<int> UploadImg(std::vector<std::uint8_t> img, std::string imgUrl, bool showDialog);
    static void UploadImgCallback(const FacebookSdk::ShareResult& result);
    static void ResetShare();

private:
    std::shared_ptr<LoginFBRequest> currentLoginRequest;
};
