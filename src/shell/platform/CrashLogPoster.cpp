/*
 * Builds a crash report as JSON, masks secrets in its text and posts it once. Init stores the
 * target and the text, and PostErrorLog then sends what Body produces and sets isDone at the end.
 * CrashLogger waits for that flag before it starts its next report, so each way out of the routine
 * has to set it.
 */
#include "shell/platform/CrashLogPoster.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/Environment.h"
#include "engine/net/HttpRequest.h"
#include "shell/platform/CrashLogger.h"
#include "shell/platform/PlatformUtilsSharp.h"
#include "shell/platform/PushMessageManager.h"
#include "shell/platform/SignInManager.h"

namespace {

constexpr std::string_view kMask = "<secret>";
// Shorter values would mask ordinary words of a report.
constexpr std::size_t kShortestSecret = 6;

// What must not leave the device in a report: sign-in tokens, the push token,
// the advertising id and every secret product setting.
std::vector<std::string> Secrets() {
    // Gathered afresh on each call, so a token that changed after the error was queued is masked
    // by its current value.
    std::vector<std::string> secrets;
    auto add = [&](const std::optional<std::string>& s) {
        if (s && s->size() >= kShortestSecret) secrets.push_back(*s);
    };
    for (const char* channel : {"Facebook", "GoogleSignIn", "AppleSignIn"}) {
        if (ISignInManager* c = SignInManager::Find(channel)) {
            std::optional<std::string> id, token;
            c->GetUserIDAndToken(id, token);
            // Only the token counts as a secret; the channel's user id is read because the call
            // returns both.
            add(token);
        }
    }
    add(PushMessageManager::Token);
    add(PlatformUtilsSharp::Adid);
    if (engine::Environment::HasCurrent()) {
        const engine::Settings& settings = engine::Environment::Current().GetSettings();
        for (const std::string& key : settings.Keys())
            if (settings.IsSecret(key)) add(settings.GetString(key));
    }
    return secrets;
}

std::string Masked(std::string text) {
    for (const std::string& secret : Secrets()) {
        // The search resumes behind the inserted mask. Starting again at the same place would
        // never end for a secret such as "secret", which the mask itself contains.
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kMask.size()))
            text.replace(at, secret.size(), kMask);
    }
    return text;
}

}  // namespace

void CrashLogPoster::Init(std::string server, std::string errorInfo) {
    _server = std::move(server);
    _errorInfo = std::move(errorInfo);
}

std::string CrashLogPoster::Body() const {
    // The ordered variant keeps the fields in insertion order; the plain json type would sort them
    // by name.
    nlohmann::ordered_json body;
    body["game"] = CrashLogger::sBundleID;
    body["version"] = CrashLogger::sVersion;
    body["error"] = Masked(_errorInfo);
    body["server"] = CrashLogger::sServerID;
    body["userid"] = CrashLogger::sUserID;
    // Invalid UTF-8 in a message is replaced rather than failing the report.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

engine::Routine<> CrashLogPoster::PostErrorLog(engine::World& world) {
    if (_server.empty()) {
        // Logged as information on purpose of the queue: CrashLogger turns error entries into new
        // reports, so an error here could feed it again.
        engine::Log::Info(std::string("crash log post error:") + "no crash-report host (setting " +
                          CrashLogger::HostSetting + ")");
        isDone = true;
        co_return;
    }
    auto request = engine::HttpRequest::Post(_server, Body(), "application/json; charset=utf-8");
    request->SetTimeout(30);
    request->Send(world);
    // The routine uses this object again after the wait, so the poster must stay alive until
    // isDone is set.
    co_await request;
    if (request->Result() != engine::HttpResult::Success)
        engine::Log::Info("crash log post error:" + request->Error());
    else
        engine::Log::Info("crash log post ok:" + request->Text());
    isDone = true;
}
