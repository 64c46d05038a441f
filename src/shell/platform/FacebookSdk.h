#pragma once
// Our stand-in for the social SDK the Facebook channel talks to: initialisation,
// login with a permission list, the access token, a graph query and app
// events, the share dialogs and the photo uploads. Completions are kept until
// the desktop player or a test delivers them (CompleteLogin, CompleteGraph,
// CompleteShare, CompleteUploads), as a device's SDK would later on, or, on
// the command line, answered on the next frame as settings say:
//   facebook.login  "success:<user id>" | "cancel" | "error:<text>"
//   facebook.token  the access token a successful login gives (default made from the user id)
//   facebook.name   the name the "me?fields=name" query answers (with an automatic login; default "Desktop Player")
//   facebook.share  "posted" | "error:<text>" for the share dialogs
// Unset (or "manual"), the answer waits for the Complete call.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class World;
}

class FacebookSdk {
public:
    explicit FacebookSdk(engine::World& world) : world_(world) {}
    static FacebookSdk& Of(engine::World& world);

    struct AccessToken {
        std::string userId;
        std::string tokenString;
    };
    struct LoginResult {
        bool cancelled = false;
        std::string error;
        std::optional<AccessToken> accessToken;
    };
    struct GraphResult {
        std::string rawResult;
        std::string error;
    };
    struct AppEvent {
        std::string name;
        std::map<std::string, std::string> parameters;
    };

    // A share dialog's or an upload's answer: the raw result, or an error.
    struct ShareResult {
        std::string rawResult;
        std::string error;
    };
    enum class ShareDialogMode { Automatic, Feed, Native, Web };
    // What a share dialog was opened with; absent addresses are empty.
    struct ShareRequest {
        bool feed = false;  // the feed dialog, else the share-link dialog
        std::string link, title, description, picture;
    };
    // The gaming services' media upload and the Graph "me/photos" form.
    struct UploadRequest {
        std::string imageUrl;
        std::string caption;
        bool showDialog = false;
    };
    struct FormUpload {
        std::string query;     // "me/photos"
        std::string field;     // "image"
        std::string fileName;  // "ScreenShot.png"
        std::vector<std::uint8_t> bytes;
    };

    bool IsInitialized() const { return initialized_; }
    void Init(std::function<void()> onInit, std::function<void(bool isGameShown)> onHideUnity);
    void ActivateApp() { ++activations_; }
    int Activations() const { return activations_; }

    void LogInWithReadPermissions(std::vector<std::string> permissions, std::function<void(const LoginResult&)> done);
    bool IsLoggedIn() const { return accessToken_.has_value(); }
    const std::optional<AccessToken>& CurrentAccessToken() const { return accessToken_; }
    void LogOut() { accessToken_.reset(); }

    void GraphGet(std::string query, std::function<void(const GraphResult*)> done);
    void LogAppEvent(std::string name, std::map<std::string, std::string> parameters);
    const std::vector<AppEvent>& AppEvents() const { return events_; }

    void SetShareDialogMode(ShareDialogMode mode) { dialogMode_ = mode; }
    ShareDialogMode GetShareDialogMode() const { return dialogMode_; }
    // Opens a share dialog; the completion waits for CompleteShare.
    void Share(ShareRequest request, std::function<void(const ShareResult&)> done);
    void UploadImageToMediaLibrary(UploadRequest request, std::function<void(const ShareResult&)> done);
    void GraphPost(FormUpload form, std::function<void(const ShareResult&)> done);

    // --- the other side: what a device's SDK would do later
    // Fails initialisation from now on (a device without the SDK's app).
    void SetInitFails(bool fails) { initFails_ = fails; }
    bool LoginPending() const { return static_cast<bool>(loginDone_); }
    const std::vector<std::string>& LastPermissions() const { return permissions_; }
    // Ends the pending login; a result with a token and no error signs in.
    void CompleteLogin(const LoginResult& result);
    bool GraphPending() const { return static_cast<bool>(graphDone_); }
    const std::string& LastGraphQuery() const { return graphQuery_; }
    // Ends the pending graph query; null: no result at all.
    void CompleteGraph(const GraphResult* result);
    // The SDK's screens cover the game (false) or leave it (true).
    void SetGameShown(bool shown);
    const std::optional<ShareRequest>& LastShare() const { return lastShare_; }
    void CompleteShare(const ShareResult& result);
    const std::optional<UploadRequest>& LastUpload() const { return lastUpload_; }
    const std::optional<FormUpload>& LastForm() const { return lastForm_; }
    // Ends the media upload, then the Graph post, each with its result.
    void CompleteUploads(const ShareResult& media, const ShareResult& graph);

private:
    // The answer the settings give for `key`, on the next frame; false when
    // the setting leaves it to a Complete call.
    bool AnswerLater(const char* key, std::function<void(const std::string& mode)> answer);

    engine::World& world_;
    bool initialized_ = false;
    bool initFails_ = false;
    int activations_ = 0;
    std::function<void(bool)> onHide_;
    std::optional<AccessToken> accessToken_;
    std::function<void(const LoginResult&)> loginDone_;
    std::vector<std::string> permissions_;
    std::function<void(const GraphResult*)> graphDone_;
    std::string graphQuery_;
    std::vector<AppEvent> events_;
    ShareDialogMode dialogMode_ = ShareDialogMode::Automatic;
    std::optional<ShareRequest> lastShare_;
    std::function<void(const ShareResult&)> shareDone_;
    std::optional<UploadRequest> lastUpload_;
    std::function<void(const ShareResult&)> uploadDone_;
    std::optional<FormUpload> lastForm_;
    std::function<void(const ShareResult&)> formDone_;
};
