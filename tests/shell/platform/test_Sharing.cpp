// Sharing to Facebook: the native photo share through the Java share class,
// the SDK's link and feed dialogs, the dialog mode and the photo upload.
#include <gtest/gtest.h>

#include <thread>

#include "PlatformFixture.h"
#include "bind/BinderRegistry.h"
#include "bind/LuaState.h"
#include "shell/platform/FacebookSdk.h"
#include "shell/platform/PlatformBindings.h"

namespace {

using engine::JavaValue;
using Share = FacebookManager;

// javaCallback is the state the helpers share: the stubbed Init fills it, and AnswerFromJavaThread
// calls through it. A test therefore has to run DefineJavaShare and then InitShare before any
// answer can be sent.
class Sharing : public PlatformFixture {
protected:
    // The Java share class of a device, keeping the callback it is given.
    void DefineJavaShare() {
        UseAndroid();
        java->DefineStaticField(PlatformUtilsSharp::PlayerActivityClass, "currentActivity",
                                JavaValue(java->NewObject("com.cellars.engine.PlayerActivity")));
        // Init only stores its second argument, the callback object, so a test decides when the
        // answer comes instead of getting it inside the call.
        java->DefineStaticMethod(Share::ShareUtilsClass, "Init", [this](auto args) {
            javaCallback = args[1].AsObject();
            return JavaValue();
        });
        java->DefineStaticMethod(Share::ShareUtilsClass, "SharePhoto", [](auto) { return JavaValue(); });
    }
    // The share dialog answering on its own thread, as a device's does.
    void AnswerFromJavaThread(const char* method, int result, const char* error) {
        // Joining at once means the Java call has returned before the test goes on, and the
        // lambda's references to the parameters stay valid. Anything not yet visible after this
        // line is waiting for a frame, not for the thread.
        std::thread([&] { java->Call(javaCallback, method, result, error); }).join();
    }
    engine::JavaObject javaCallback;
};

TEST_F(Sharing, NativeShareAnswersOnTheMainThreadIntoTheFlagsAndTheScriptsCallback) {
    DefineJavaShare();
    bindings::LuaState state;
    bindings::BinderRegistry reg;
    AddPlatformBinders(reg);
    reg.BindAll(state.L());
    // The Lua callback joins its two arguments with a colon, so result 2 with its text becomes
    // "2:closed by the player" in the answers table.
    state.DoString(R"lua(
        answers = {}
        FacebookManager.shareCallback = function(result, err) answers[#answers + 1] = result .. ":" .. err end
        FacebookManager.InitShare()
        FacebookManager.ShareLinkWithImage("file:///shot.png", "My base")
        assert(FacebookManager.isSharing and FacebookManager.shareResult == nil)
    )lua");
    ASSERT_FALSE(javaCallback.IsNull());
    EXPECT_EQ(javaCallback.ClassName(), Share::FacebookAndroidCallBack::JavaInterface);
    EXPECT_EQ(java->CallsTo(Share::ShareUtilsClass, "SharePhoto")[0].ToString(),
              R"(com.game.framework.FacebookShareUtils.SharePhoto("file:///shot.png", "My base"))");

    // A method name the callback does not know is sent first. Were it taken for an answer, the
    // script would count two entries below instead of one.
    AnswerFromJavaThread("somethingElse", 1, "ignored");
    AnswerFromJavaThread("callBack", 2, "closed by the player");
    EXPECT_TRUE(Share::isSharing) << "nothing changes off the main thread";
    RunFrames(1);
    EXPECT_FALSE(Share::isSharing);
    ASSERT_TRUE(Share::shareResult);
    EXPECT_EQ(Share::shareResult->type, 2);
    EXPECT_EQ(Share::shareResult->error, "closed by the player");
    EXPECT_EQ(log.Count(engine::LogType::Info, "ShareCallback Cancel closed by the player"), 1);
    // The second argument of assert is the message Lua shows on failure, here the entry actually
    // received.
    state.DoString(R"lua(
        assert(#answers == 1 and answers[1] == "2:closed by the player", answers[1])
        assert(FacebookManager.shareResult.type == 2)
    )lua");

    // The result number picks both the word and the log level: 1 is Succ and 3 is Error, while the
    // 2 above was Cancel, logged as information. The text follows in each case, even after Succ.
    struct Case { int result; const char* line; engine::LogType type; } cases[] = {
        {3, "ShareCallback Error no network", engine::LogType::Error},
        {1, "ShareCallback Succ no network", engine::LogType::Info},
    };
    for (const Case& c : cases) {
        // InitShare is not repeated: the callback object handed over once serves the later shares
        // too.
        Share::ShareLinkWithImage("file:///shot.png", "again");
        AnswerFromJavaThread("callBack", c.result, "no network");
        RunFrames(1);
        EXPECT_EQ(Share::shareResult->type, c.result);
        EXPECT_EQ(log.Count(c.type, c.line), 1) << c.line;
    }
}

TEST_F(Sharing, DialogsAndTheirAnswersClearTheUploadFlag) {
    FacebookSdk& sdk = FacebookSdk::Of(world);
    // The overload with four arguments goes to the SDK's link dialog, while the one with two
    // arguments in the test above reaches the Java class.
    Share::ShareLinkWithImage("https://example.invalid/base/7", "My base", "Come and see", "");
    ASSERT_TRUE(sdk.LastShare());
    EXPECT_FALSE(sdk.LastShare()->feed);
    EXPECT_EQ(sdk.LastShare()->link, "https://example.invalid/base/7");
    EXPECT_EQ(sdk.LastShare()->picture, "");
    // No upload runs here, so the flag is raised by hand to make its clearing visible.
    Share::isUploadImg = true;
    sdk.CompleteShare({R"({"postId":"1"})", ""});
    EXPECT_FALSE(Share::isUploadImg) << "a link share ending clears the upload flag";
    EXPECT_EQ(log.Count(engine::LogType::Info, R"(ShareCallback Succ {"postId":"1"})"), 1);

    Share::FeedShareWithImage("", "Title", "Text", "https://example.invalid/p.png");
    EXPECT_TRUE(sdk.LastShare()->feed);
    EXPECT_EQ(sdk.LastShare()->picture, "https://example.invalid/p.png");
    sdk.CompleteShare({"", "dialog failed"});
    EXPECT_EQ(log.Count(engine::LogType::Error, "ShareCallback Error dialog failed"), 1);

    // Mode 1 selects Feed. Mode 4 is logged but not applied, so Feed set by the first call must
    // still be there.
    Share::SetDialogMode(1);
    EXPECT_EQ(sdk.GetShareDialogMode(), FacebookSdk::ShareDialogMode::Feed);
    Share::SetDialogMode(4);
    EXPECT_EQ(sdk.GetShareDialogMode(), FacebookSdk::ShareDialogMode::Feed) << "unchanged";
    EXPECT_EQ(log.Count(engine::LogType::Info, "SetDialogMode 4"), 1);
}

TEST_F(Sharing, FacebookAppCheckAsksTheJavaPackageHelperOnAndroidOnly) {
    // Asked before the Android set-up, the check answers false.
    EXPECT_FALSE(Share::CheckFbIsInstall());
    DefineJavaShare();
    // The stub says yes to one package name only, so a true result also proves which name was
    // passed as the second argument.
    java->DefineStaticMethod(Share::PackageUtilClass, "checkPackageInstalled",
                             [](auto args) { return JavaValue(args[1].AsString() == "com.facebook.katana"); });
    EXPECT_TRUE(Share::CheckFbIsInstall());
    EXPECT_TRUE(Share::FaceBookShareEnable());
}

TEST_F(Sharing, UploadSendsTheFormAndTheFirstAnswerEndsIt) {
    FacebookSdk& sdk = FacebookSdk::Of(world);
    // No frame is run before the checks below, so the routine must raise the flag and hand the
    // form to the SDK as soon as it is started.
    world.Routines().Start(Share::UploadImg({0x89, 'P', 'N', 'G'}, "", true), nullptr);
    EXPECT_TRUE(Share::isUploadImg);
    EXPECT_EQ(log.Count(engine::LogType::Info, "UploadImg 4 "), 1);
    ASSERT_TRUE(sdk.LastForm());
    EXPECT_EQ(sdk.LastForm()->query, "me/photos");
    EXPECT_EQ(sdk.LastForm()->field, "image");
    EXPECT_EQ(sdk.LastForm()->fileName, "ScreenShot.png");
    EXPECT_EQ(sdk.LastForm()->bytes.size(), 4u);
    EXPECT_EQ(sdk.LastUpload()->caption, "StillRook");
    EXPECT_TRUE(sdk.LastUpload()->showDialog);
    // An upload has two answers, delivered here as a refusal and then a success. Each gets its own
    // log line, and the flag is checked once both are in.
    sdk.CompleteUploads({"", "upload refused"}, {R"({"id":"9"})", ""});
    EXPECT_FALSE(Share::isUploadImg);
    EXPECT_EQ(log.Count(engine::LogType::Error, "UploadImgCallback Error upload refused "), 1);
    EXPECT_EQ(log.Count(engine::LogType::Info, R"(UploadImgCallback Succ {"id":"9"})"), 1);
}

}  // namespace
