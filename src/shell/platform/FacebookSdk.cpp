/*
 * Each request stores its completion in a member, and the matching Complete call hands it the
 * result and empties the slot. Login, the name query and the share dialogs can also be answered
 * from the settings: AnswerLater starts a routine that goes through the same Complete calls one
 * frame later. The two uploads have no such setting and end in CompleteUploads. There is one slot
 * per kind of request, so a second request made while one is pending replaces its completion.
 */
#include "shell/platform/FacebookSdk.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"

FacebookSdk& FacebookSdk::Of(engine::World& world) { return world.Service<FacebookSdk>(); }

// onInit runs before Init returns, and also when initialisation has failed, so it has to ask
// IsInitialized for the outcome.
void FacebookSdk::Init(std::function<void()> onInit, std::function<void(bool)> onHideUnity) {
    initialized_ = !initFails_;
    onHide_ = std::move(onHideUnity);
    if (onInit) onInit();
}

bool FacebookSdk::AnswerLater(const char* key, std::function<void(const std::string& mode)> answer) {
    if (!engine::Environment::HasCurrent()) return false;
    const std::string mode = engine::Environment::Current().GetSettings().GetString(key);
    if (mode.empty() || mode == "manual") return false;
    // The mode was read when the request was made, so a setting changed before the next frame does
    // not alter this answer. Callback and mode are passed as parameters because the coroutine
    // frame keeps its own copies; captures would die with the temporary lambda at the end of this
    // statement.
    world_.Routines().Start(
        [](std::function<void(const std::string&)> f, std::string m) -> engine::Routine<> {
            co_await engine::NextFrame{};
            f(m);
        }(std::move(answer), mode),
        nullptr);
    return true;
}

namespace {
// "error:<text>" -> "<text>"; nothing for other modes.
std::optional<std::string> ErrorText(const std::string& mode) {
    if (mode.starts_with("error:")) return mode.substr(6);
    if (mode == "error") return std::string("failed");
    return std::nullopt;
}
}  // namespace

void FacebookSdk::LogInWithReadPermissions(std::vector<std::string> permissions,
                                           std::function<void(const LoginResult&)> done) {
    permissions_ = std::move(permissions);
    loginDone_ = std::move(done);
    AnswerLater("facebook.login", [this](const std::string& mode) {
        // A CompleteLogin call may have ended the login during the frame in between; this answer
        // must then not sign anyone in.
        if (!loginDone_) return;
        LoginResult r;
        if (mode == "cancel") {
            r.cancelled = true;
        } else if (auto error = ErrorText(mode)) {
            r.error = *error;
        } else if (mode.starts_with("success:") && mode.size() > 8) {
            // The prefix is 8 characters long, so "success:42" gives user "42" and, with no
            // facebook.token set, the token "desktop-facebook-token-42". A bare "success:" falls
            // through to the warning.
            const std::string user = mode.substr(8);
            const std::string token = engine::Environment::Current().GetSettings().GetString(
                "facebook.token", "desktop-facebook-token-" + user);
            r.accessToken = AccessToken{user, token};
        } else {
            engine::Log::Warning("setting facebook.login: unknown value \"" + mode + "\"; the login waits");
            // loginDone_ is kept, so a later CompleteLogin can still end this login.
            return;
        }
        CompleteLogin(r);
    });
}

void FacebookSdk::CompleteLogin(const LoginResult& result) {
    // The token is stored before the completion runs, so the completion already sees IsLoggedIn()
    // as true. A cancelled or failed login leaves an earlier token in place.
    if (!result.cancelled && result.error.empty() && result.accessToken) accessToken_ = result.accessToken;
    // The slot is emptied before the call, so a completion may start another login; clearing it
    // afterwards would drop the new completion.
    auto done = std::move(loginDone_);
    loginDone_ = nullptr;
    if (done) done(result);
}

void FacebookSdk::GraphGet(std::string query, std::function<void(const GraphResult*)> done) {
    graphQuery_ = std::move(query);
    graphDone_ = std::move(done);
    if (graphQuery_ != "me?fields=name") return;
    AnswerLater("facebook.login", [this](const std::string&) {
        nlohmann::json answer;
        answer["name"] = engine::Environment::Current().GetSettings().GetString("facebook.name", "Desktop Player");
        // The completion gets a pointer to this local, which is valid only during the call.
        const GraphResult r{answer.dump(), ""};
        CompleteGraph(&r);
    });
}

void FacebookSdk::CompleteGraph(const GraphResult* result) {
    auto done = std::move(graphDone_);
    graphDone_ = nullptr;
    if (done) done(result);
}

void FacebookSdk::LogAppEvent(std::string name, std::map<std::string, std::string> parameters) {
    events_.push_back({std::move(name), std::move(parameters)});
}

void FacebookSdk::SetGameShown(bool shown) {
    if (onHide_) onHide_(shown);
}

void FacebookSdk::Share(ShareRequest request, std::function<void(const ShareResult&)> done) {
    lastShare_ = std::move(request);
    shareDone_ = std::move(done);
    AnswerLater("facebook.share", [this](const std::string& mode) {
        // A mode that is not an error counts as posted, whatever its text.
        if (auto error = ErrorText(mode))
            CompleteShare({"", *error});
        else
            CompleteShare({R"({"postId":"desktop"})", ""});
    });
}

void FacebookSdk::CompleteShare(const ShareResult& result) {
    auto done = std::move(shareDone_);
    shareDone_ = nullptr;
    if (done) done(result);
}

void FacebookSdk::UploadImageToMediaLibrary(UploadRequest request, std::function<void(const ShareResult&)> done) {
    lastUpload_ = std::move(request);
    uploadDone_ = std::move(done);
}

void FacebookSdk::GraphPost(FormUpload form, std::function<void(const ShareResult&)> done) {
    lastForm_ = std::move(form);
    formDone_ = std::move(done);
}

void FacebookSdk::CompleteUploads(const ShareResult& media, const ShareResult& graph) {
    // Both completions are taken out before either runs, so an upload started by the first is not
    // ended with this call's results.
    auto upload = std::move(uploadDone_);
    auto form = std::move(formDone_);
    uploadDone_ = formDone_ = nullptr;
    if (upload) upload(media);
    if (form) form(graph);
}
