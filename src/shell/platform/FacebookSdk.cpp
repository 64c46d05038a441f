#include "shell/platform/FacebookSdk.h"

#include "engine/core/World.h"

FacebookSdk& FacebookSdk::Of(engine::World& world) { return world.Service<FacebookSdk>(); }

void FacebookSdk::Init(std::function<void()> onInit, std::function<void(bool)> onHideUnity) {
    initialized_ = !initFails_;
    onHide_ = std::move(onHideUnity);
    if (onInit) onInit();
}

void FacebookSdk::LogInWithReadPermissions(std::vector<std::string> permissions,
                                           std::function<void(const LoginResult&)> done) {
    permissions_ = std::move(permissions);
    loginDone_ = std::move(done);
}

void FacebookSdk::CompleteLogin(const LoginResult& result) {
    if (!result.cancelled && result.error.empty() && result.accessToken) accessToken_ = result.accessToken;
    auto done = std::move(loginDone_);
    loginDone_ = nullptr;
    if (done) done(result);
}

void FacebookSdk::GraphGet(std::string query, std::function<void(const GraphResult*)> done) {
    graphQuery_ = std::move(query);
    graphDone_ = std::move(done);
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
    auto upload = std::move(uploadDone_);
    auto form = std::move(formDone_);
    uploadDone_ = formDone_ = nullptr;
    if (upload) upload(media);
    if (form) form(graph);
}
