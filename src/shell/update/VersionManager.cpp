/*
 * Runs the hot update in two stages: a version check against the server, then a patch run that
 * downloads, verifies and applies the listed packages in order. NeedUpdateClient stores the
 * response body in VersionInfo and UpdateVersion works from that stored text, so the check has to
 * come first. UpdateVersion hands the packages one by one to UpdatePackage, which retries
 * downloads and leaves hashing and unpacking to worker jobs. Progress and failures go out as
 * events, while shared flags pause or release a download. The version file is written only after
 * the last package is in.
 */
#include "shell/update/VersionManager.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/Environment.h"
#include "engine/io/Preferences.h"
#include "engine/net/DeviceInfo.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/Reachability.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/jobs/ThreadJob.h"
#include "shell/jobs/ThreadManager.h"
#include "shell/resources/LoadManager.h"
#include "shell/script/AppConst.h"
#include "shell/update/Analytics.h"
#include "shell/update/DownloadHandlerFileRange.h"
#include "shell/update/LuaUnzipHelper.h"
#include "shell/update/MD5Helper.h"
#include "shell/update/PatchTransaction.h"
#include "shell/update/VersionInfo.h"

namespace fs = std::filesystem;
using engine::HttpRequest;
using engine::HttpResult;
using engine::Log;

namespace {


// The casts are needed because std::isspace is undefined for negative values, and bytes above 0x7F
// are negative where char is signed.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

// Accepts one whole number with optional blanks around it: " 12\n" gives 12. Empty text, "+5"
// (from_chars takes no plus sign) and a number too large for T give nullopt.
template <class T>
std::optional<T> ParseDecimal(std::string_view text) {
    const std::string t = Trimmed(text);
    T value{};
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The parse must have used up the text; otherwise "12a" would pass as 12.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

// A JSON member given as a number or as decimal text. A number too large for
// T is refused like out-of-range text, not cut down to its low bits.
template <class T>
std::optional<T> NumberOf(const nlohmann::json& value) {
    // Has to come before the next test, because is_number_integer is true for unsigned numbers as
    // well. For an int, 3000000000 is out of range and gives nullopt.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return std::in_range<T>(v) ? std::optional<T>(static_cast<T>(v)) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        return std::in_range<T>(v) ? std::optional<T>(static_cast<T>(v)) : std::nullopt;
    }
    if (value.is_string()) return ParseDecimal<T>(value.get_ref<const std::string&>());
    // A number written with a fraction is refused even when it is whole, so 3.0 gives nullopt, as
    // do booleans and null.
    return std::nullopt;
}

// The version response nests three levels. Copying or printing a document
// recurses once per level, so a deeper one is refused while it is parsed
// (throwing the parser's own error, which the callers report).
constexpr int kMaxResponseDepth = 64;

nlohmann::json ParseResponse(const std::string& text) {
    return nlohmann::json::parse(text, [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        using Event = nlohmann::json::parse_event_t;
        // The outermost object starts at depth 0, so 64 nested levels pass at depths 0 to 63 and
        // the 65th is refused.
        if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxResponseDepth)
            throw nlohmann::json::parse_error::create(
                101, 0, "the response nests deeper than " + std::to_string(kMaxResponseDepth) + " levels", nullptr);
        return true;
    });
}

std::string TextOf(const nlohmann::json& object, const char* member) {
    if (!object.is_object()) return {};
    auto it = object.find(member);
    if (it == object.end()) return {};
    // A member that is not a string gives its JSON text: 12 becomes "12". A missing member gives
    // an empty string, so callers treat absent and empty alike.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string Format(std::string format, const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string key = "{" + std::to_string(i) + "}";
        // The search goes on behind the inserted text; otherwise an argument that contains its own
        // placeholder would be replaced forever. For versions 3 and 7, "{0}to{1}.zip" becomes
        // "3to{1}.zip" and then "3to7.zip".
        for (std::size_t at = format.find(key); at != std::string::npos; at = format.find(key, at + args[i].size()))
            format.replace(at, key.size(), args[i]);
    }
    return format;
}

// "a/" + "b" or "a" + "/b" as one path step.
std::string JoinUrl(std::string base, const std::string& name) {
    if (!base.empty() && base.back() != '/') base += '/';
    std::string_view rest = name;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return base + std::string(rest);
}

// -1 when there is no such file.
std::int64_t FileLength(const std::string& path) {
    // The error_code form does not throw for a missing file. The resulting -1 is below any size
    // UpdatePackage accepts, so a missing file counts as incomplete.
    std::error_code ec;
    const auto length = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(length);
}

// The package digest as the list gives it: lower-case hexadecimal.
std::string MD5HelperLower(std::istream& in) {
    // UpdatePackage compares the digests as exact text, so the letter case has to be settled here.
    std::string digest = MD5Helper::ComputeMD5(in);
    for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return digest;
}

// Prefers the world of the manager's own scene object and falls back to the application's, so
// requests also work while the manager is not attached to an object.
engine::World& WorldOf(const VersionManager& m) {
    if (m.GetSceneObject()) return m.GetWorld();
    if (engine::World* w = Facade::GetWorld()) return *w;
    throw std::logic_error("VersionManager: no world to send requests from");
}

}  // namespace

// --------------------------------------------------------------- version check

void VersionManager::OnStart() {
    LoadUrlConfig();
    // With mobile data allowed from the start, a large package neither asks the player nor waits
    // at the gate in UpdatePackage.
    if (LoadManager::platformName() == "android") useMobileData = true;
}

void VersionManager::LoadUrlConfig() {
    if (LoadManager::FileExists(URL_CONFIG_FILE, LoadSource::Auto)) {
        const std::string text = LoadManager::LoadText(URL_CONFIG_FILE, LoadSource::Auto);
        VersionInfo::urlConfigStr = text;
        try {
            urlConfig = nlohmann::json::parse(text);
            if (urlConfig.is_object()) return;
            Log::Error(std::string(URL_CONFIG_FILE) + " is not a JSON object; using the built-in download server");
        } catch (const nlohmann::json::exception& e) {
            Log::Error(std::string(URL_CONFIG_FILE) + " is not valid JSON (" + e.what() +
                       "); using the built-in download server");
        }
    }
    // Reached when the file is missing, is not valid JSON or holds something other than an object.
    // Both the parsed and the text form are replaced, so they keep describing the same
    // configuration.
    urlConfig = nlohmann::json::object({{"downLoadServerUrl", AppConst::updateServerUrl()}});
    VersionInfo::urlConfigStr = urlConfig.dump();
}

std::string VersionManager::GetVersionTextPath() { return Format("{0}/{1}", {"res", VERSION_FILE}); }
std::string VersionManager::GetPatchFile(int localVersion, int newVersion) {
    return Format("{0}to{1}.zip", {std::to_string(localVersion), std::to_string(newVersion)});
}
std::string VersionManager::GetFullFile(int newVersion) { return Format("full{0}.zip", {std::to_string(newVersion)}); }
std::string VersionManager::GetDecivePath() { return "Android/"; }

// The parameter names do not follow the field names: resVersion is sent as cppversion,
// localPatchVer as resversion and cppVersion as client_version. The script name is appended
// directly to the server address, so the configured address must end in a slash.
std::string VersionManager::VersionRequestUrl() const {
    return Format(
        "{0}?game={1}&coreversion={2}&cppversion={3}&resversion={4}&client_version={5}&device_id={6}&&channel_code={7}",
        {TextOf(urlConfig, "downLoadServerUrl") + "resource2.php", APP_ID, std::to_string(VersionInfo::coreVersion),
         std::to_string(VersionInfo::resVersion), std::to_string(VersionInfo::localPatchVer),
         std::to_string(VersionInfo::cppVersion), engine::DeviceInfo::UniqueIdentifier(), "0"});
}

void VersionManager::Dispatch(Message e, std::vector<std::any> param) {
    if (auto* events = AppFacade::eventManager())
        events->DispatchEvent(std::string(UI_ON_VERSIONUPDATE_MESSAGE), std::any(MessageStruct(e, std::move(param))));
}

// Gives true when the application is older than the server demands, false when it is recent
// enough, and nullopt when the check failed, in which case CheckVersionFailed has already been
// sent. It also sets localPatchVer and onlineVersionInfo, which UpdateVersion reads later.
engine::Routine<std::optional<bool>> VersionManager::NeedUpdateClient() {
    while (!AppFacade::eventManager()) co_await engine::NextFrame{};
    if (urlConfig.is_null()) LoadUrlConfig();  // asked before the first frame

    const std::string text = LoadManager::LoadText(GetVersionTextPath(), LoadSource::Auto, TextEncoding::UTF8);
    if (Trimmed(text).empty()) {
        VersionInfo::localPatchVer = 1;
    } else if (auto v = ParseDecimal<int>(text)) {
        VersionInfo::localPatchVer = *v;
    } else {
        // A damaged version file: start from the first patch rather than stop.
        Log::Error("version file " + GetVersionTextPath() + " holds \"" + text + "\", not a number; using 1");
        VersionInfo::localPatchVer = 1;
    }
    Log::Info("localVerTxt " + text + " VersionInfo.localPatchVer " + std::to_string(VersionInfo::localPatchVer));

    // Built only after localPatchVer is known, because the URL carries that number.
    const std::string url = VersionRequestUrl();
    Log::Info("Get Version Request: " + url);
    Analytics::LogEventGuarded("update_hotfix_get_version");

    auto request = HttpRequest::Get(url);
    request->SetTimeout(20);
    request->Send(WorldOf(*this));
    co_await request;

    if (request->Result() != HttpResult::Success) {
        Log::Error("Get info failed, server url:" + url + " response code: " + std::to_string(request->ResponseCode()));
        Dispatch(Message::CheckVersionFailed,
                 {std::any(url), std::any(static_cast<std::int64_t>(request->ResponseCode())), std::any(request->Error())});
        co_return std::nullopt;
    }
    const std::string body = request->Text();
    Log::Info("Get Version Response: " + body);
    Analytics::LogEventGuarded("update_hotfix_get_version_done");
    // Stored before it is checked. UpdateVersion parses the text again and handles a bad one
    // itself.
    VersionInfo::onlineVersionInfo = body;

    // Stays empty for bad JSON, for a missing member and for a value that is no integer, so one
    // test below covers all three.
    std::optional<int> apkVersion;
    std::string problem;
    try {
        const auto info = ParseResponse(body);
        if (!info.is_object() || !info.contains("apk_version")) problem = "the version response has no \"apk_version\"";
        else if (!(apkVersion = NumberOf<int>(info["apk_version"]))) problem = "\"apk_version\" is not a decimal integer";
    } catch (const nlohmann::json::exception& e) {
        problem = std::string("the version response is not valid JSON: ") + e.what();
    }
    if (!apkVersion) {
        // Nothing to decide on: report it like a failed check, so the player can retry.
        Log::Error("Get info failed, server url:" + url + " " + problem);
        Dispatch(Message::CheckVersionFailed,
                 {std::any(url), std::any(static_cast<std::int64_t>(request->ResponseCode())), std::any(problem)});
        co_return std::nullopt;
    }
    // An equal build counts as current: with cppVersion 30, an "apk_version" of 30 gives false and
    // 31 gives true.
    if (VersionInfo::cppVersion < *apkVersion) {
        Dispatch(Message::UpdateClient);
        co_return true;
    }
    co_return false;
}

// --------------------------------------------------------------- patch step

std::string VersionManager::PackageSavePath(const std::string& packageName) {
    // Keeps the last path step and appends the patch number: "a/b.zip" for patch 12 is saved as
    // "b.zip12". The number prevents a partial file of one patch from being resumed as part of
    // another.
    const std::size_t slash = packageName.rfind('/');
    const std::string name = slash == std::string::npos ? packageName : packageName.substr(slash + 1);
    return (fs::path(LoadManager::Application_persistentDataPath()) / (name + std::to_string(VersionInfo::onlinePatchVer)))
        .string();
}

// Returns the reason for a refusal, or an empty string for a usable name. The name ends up in a
// URL and in a file path, so it must be a plain relative path.
std::string VersionManager::PackageNameProblem(std::string_view packageName) {
    if (packageName.empty()) return "the name is empty";
    if (packageName.front() == '/') return "it is an absolute path";
    for (const char c : packageName) {
        if (c == '\\') return "it holds a backslash";
        // Without the cast, the bytes of non-ASCII letters would be negative where char is signed
        // and would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "it holds a control character";
    }
    std::size_t start = 0;
    // The comparison includes the end so that a trailing slash is noticed: for "a/" the second
    // round starts at 2, equal to the size, and finds an empty step.
    while (start <= packageName.size()) {
        std::size_t end = packageName.find('/', start);
        if (end == std::string_view::npos) end = packageName.size();
        const std::string_view step = packageName.substr(start, end - start);
        if (step.empty()) return "it has an empty path step";
        if (step == "." || step == "..") return "it has a \"" + std::string(step) + "\" step";
        start = end + 1;
    }
    return {};
}

engine::Routine<bool> VersionManager::StartUpdateVersion() {
    Dispatch(Message::CheckVersion);
    const bool result = co_await UpdateVersion();
    // Taken over only after success. After a failure the old number stays, so a retry in the same
    // run still sees the update as needed.
    if (result) VersionInfo::localPatchVer = VersionInfo::onlinePatchVer;
    co_return result;
}

// Gives true when nothing had to be done or the packages from the start index onwards went in, and
// false at the first failure, without touching the packages after it.
engine::Routine<bool> VersionManager::UpdateVersion() {
    curDownLoadSize = 0;
    // An apply this run could not finish (boot does the same for a killed one).
    if (!PatchTransaction::Recover()) {
        const std::string text = "an interrupted patch apply cannot be finished (see the log)";
        Log::Error("Unzip Error: " + text);
        Dispatch(Message::UnzipFailed, {std::any(std::string(PatchTransaction::kFolderName)), std::any(text)});
        co_return false;
    }
    nlohmann::json info;
    try {
        info = ParseResponse(VersionInfo::onlineVersionInfo.value_or("{}"));
    } catch (const nlohmann::json::exception& e) {
        Log::Error(std::string("the stored version response is not valid JSON: ") + e.what());
        info = nlohmann::json::object();
    }
    // Access by name throws on arrays and plain values, so both documents are made objects before
    // the lookups below.
    if (!info.is_object()) info = nlohmann::json::object();
    if (!urlConfig.is_object()) urlConfig = nlohmann::json::object();
    urlConfig["downLoadUrl"] = info.contains("host") ? info["host"] : nlohmann::json("");
    // Reset first, so a response without a usable "resversion" counts as patch 0 and not as the
    // number left by an earlier check.
    VersionInfo::onlinePatchVer = 0;
    if (auto current = info.find("current"); current != info.end() && current->is_object() && current->contains("resversion"))
        VersionInfo::onlinePatchVer = NumberOf<int>((*current)["resversion"]).value_or(0);
    const nlohmann::json resources =
        info.contains("resources") && info["resources"].is_array() ? info["resources"] : nlohmann::json::array();

    bool needUpdate = VersionInfo::localPatchVer < VersionInfo::onlinePatchVer && !resources.empty();

    // Leftovers of an interrupted update.
    std::size_t startIndex = resources.size();
    bool leftover = false;
    try {
        const fs::path dataPath = LoadManager::dataPath();
        if (fs::exists(dataPath)) {
            for (const auto& entry : fs::directory_iterator(dataPath)) {
                if (!entry.is_regular_file() || entry.path().extension() != ".zip") continue;
                const std::string full = entry.path().string();
                bool matched = false;
                for (std::size_t i = 0; i < resources.size(); ++i) {
                    const std::string file = TextOf(resources[i], "file");
                    if (!file.empty() && full.find(file) != std::string::npos) {
                        matched = true;
                        // The order in which a directory is listed is unspecified, so the lowest
                        // matching index is kept: matches for entries 4 and 2 give 2.
                        startIndex = std::min(startIndex, i);
                    }
                }
                if (matched) {
                    leftover = true;
                    needUpdate = true;
                } else {
                    fs::remove(entry.path());
                }
            }
        }
    } catch (const std::exception& e) {
        Log::Error(std::string("continue down load fail\n") + e.what() + "\n");
    }
    // Without this, startIndex would still equal the list's size when no leftover was found, and
    // the loop below would apply nothing.
    if (!leftover) startIndex = 0;

    if (!needUpdate) co_return true;

    Analytics::LogEventGuarded("update_hotfix_download_start");
    for (std::size_t i = startIndex; i < resources.size(); ++i) {
        const auto& entry = resources[i];
        const std::string file = TextOf(entry, "file");
        const std::string md5 = TextOf(entry, "md5");
        // A missing or unreadable size stays 0, which UpdatePackage refuses before it downloads.
        std::int64_t size = 0;
        if (entry.is_object() && entry.contains("size")) {
            if (auto s = NumberOf<std::int64_t>(entry["size"])) size = *s;
            else Log::Error("package " + file + ": \"size\" is not a decimal integer: " + entry["size"].dump());
        }
        // Must be set before the call, because CheckCanDownload uses it to decide whether the
        // package is large.
        curDownLoadSize = size;
        const bool ok = co_await UpdatePackage(file, size, md5);
        if (!ok) co_return false;
    }
    Analytics::LogEventGuarded("update_hotfix_download_end");

    const fs::path versionFile = LoadManager::GetFullPath(GetVersionTextPath(), LoadSource::Data);
    std::error_code ec;
    fs::create_directories(versionFile.parent_path(), ec);
    // Atomic, so a crash cannot leave an empty version file behind.
    const std::string version = std::to_string(VersionInfo::onlinePatchVer);
    std::string error = ec ? "cannot create its folder: " + ec.message() : std::string();
    if (ec || !engine::AtomicFile::Write(versionFile,
                                         std::span(reinterpret_cast<const std::uint8_t*>(version.data()), version.size()),
                                         error))
        Log::Error("cannot record patch version " + version + " in " + versionFile.string() + ": " + error +
                   "; the next start applies the packages again");
    // True even when the version file could not be written, because the packages themselves are in
    // place by now.
    co_return true;
}

void VersionManager::HoldRetries() {
    // A point on the world's clock, kept across calls of UpdatePackage. With an interval of 2
    // seconds and a failure at time 100, the next attempt starts no earlier than 102.
    retryNotBefore_ = WorldOf(*this).Time().time + downloadRetryInterval;
}

void VersionManager::CheckCanDownload() {
    // Small packages are loaded over any network, so this also lifts a pause left by an earlier,
    // larger one.
    if (curDownLoadSize < kLargeDownloadSize) {
        pauseDownload = false;
        return;
    }
    if (engine::Reachability::Current() == engine::NetworkReachability::ReachableViaCarrierDataNetwork) {
        pauseDownload = true;
        // The pause is set even when mobile data is allowed, but then no question is sent and the
        // wait in UpdatePackage, which tests both flags, passes at once.
        if (!useMobileData) Dispatch(Message::DownloadUseMobileData);
        return;
    }
    // Sent only on the way out of a pause and not for each package, so the flag has to be read
    // before it is cleared.
    if (pauseDownload) Dispatch(Message::DownloadUseWifi);
    pauseDownload = false;
}

// Takes one package through validation, download, MD5 check and unpacking, and gives true only
// after its transaction has been committed. Before the download loop nothing is retried; inside
// it, failures repeat up to the limit.
engine::Routine<bool> VersionManager::UpdatePackage(std::string packageName, std::int64_t size, std::string md5Value) {
    // A list entry that cannot name a package, or gives no size to bound the
    // download by, fails once, before anything is touched.
    if (const std::string problem = PackageNameProblem(packageName); !problem.empty()) {
        Log::Error("package name \"" + packageName + "\" refused: " + problem + "; nothing is downloaded");
        Dispatch(Message::DownloadFailed, {std::any(packageName)});
        co_return false;
    }
    if (size <= 0) {
        Log::Error("package " + packageName + " refused: its listed size " + std::to_string(size) +
                   " is not a positive byte count; nothing is downloaded");
        Dispatch(Message::DownloadFailed, {std::any(packageName)});
        co_return false;
    }
    std::error_code ec;
    fs::create_directories(LoadManager::dataPath(), ec);
    if (ec) {
        Log::Error("cannot create the data folder " + LoadManager::dataPath() + ": " + ec.message());
        Dispatch(Message::DownloadFailed, {std::any(packageName)});
        co_return false;
    }
    const std::string savePath = PackageSavePath(packageName);

    // A file that already has the listed length skips the download and goes straight to the MD5
    // check, which decides whether it is usable.
    if (FileLength(savePath) < size) {
        int stallSeconds = kDefaultStallTimeout;
        if (engine::Environment::HasCurrent())
            stallSeconds = static_cast<int>(
                engine::Environment::Current().GetSettings().GetInt(kStallTimeoutSetting, kDefaultStallTimeout));
        for (;;) {
            // After a failure, whether retried here or from a dialog's button.
            if (const double wait = retryNotBefore_ - WorldOf(*this).Time().time; wait > 0) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%.1f", wait);
                Log::Info("Download Update Package: next attempt in " + std::string(seconds) + " s");
                co_await engine::WaitSeconds{wait};
            }
            // Asked again for each attempt, since the network may have changed in the meantime.
            // The loop after it waits frame by frame until the pause is lifted or mobile data is
            // allowed.
            CheckCanDownload();
            while (pauseDownload && !useMobileData) co_await engine::NextFrame{};

            const std::string url = JoinUrl(TextOf(urlConfig, "downLoadUrl"), packageName);
            Log::Info("Download Update Package: " + url);
            // Each attempt has its own request and handler; the file at savePath is what carries
            // the progress from one attempt to the next.
            auto request = HttpRequest::Get(url);
            request->SetStallTimeout(stallSeconds);
            Log::Info("Download Update Package to " + savePath);
            auto handler = std::make_shared<DownloadHandlerFileRange>(
                savePath, request, [size](float progress, float speed) {
                    Dispatch(Message::Download, {std::any(progress), std::any(speed), std::any(size)});
                });
            if (!handler->FileOpen()) {
                // The handler logged the path and the reason; retrying in two
                // seconds would only fail the same way.
                Dispatch(Message::DownloadFailed, {std::any(packageName)});
                co_return false;
            }
            // Never more than the list says: an endless or over-long body is
            // a failed download, not a full disk.
            handler->MaxFileSize = size;
            request->SetDownloadHandler(handler);
            // Held weakly, so the callback stored in the manager does not keep the request alive
            // and does nothing once it is gone.
            std::weak_ptr<HttpRequest> weak = request;
            OnPause = [weak] {
                if (auto r = weak.lock()) r->Abort();
            };
            request->Send(WorldOf(*this));
            co_await request;

            OnPause = nullptr;
            Log::Info("downloadHandler.Dispose();");
            // The handler must be done with the file before the result is handled, because the 416
            // branch deletes it and the verification reads it.
            handler->Dispose();

            if (request->Result() == HttpResult::Success) {
                Dispatch(Message::DownloadSucc, {std::any(packageName)});
                break;
            }
            if (request->Result() == HttpResult::ProtocolError) {
                Log::Error("!!!Download Update Package HTTP Error, Response Code: " +
                           std::to_string(request->ResponseCode()));
                if (request->ResponseCode() == 416) {
                    // The partial file is no longer a prefix of the package:
                    // every resume would be refused again.
                    fs::remove(savePath, ec);
                    Log::Warning("removed " + savePath + " (range not satisfiable); the download starts again");
                }
            } else if (request->Error() == HttpRequest::kAbortedError) {
                continue;  // aborted through OnPause: wait for the gate and start again
            } else {
                Log::Error("!!!Download Update Package Network Error: " + request->Error());
            }
            // Reached for HTTP and network errors, including the 416 case. An abort through
            // OnPause has already gone round the loop and costs no attempt.
            ++downloadRetryTime;
            HoldRetries();
            // The count is raised before the test, so starting from 0 with a limit of N, failures
            // 1 to N are retried and failure N + 1 ends the call. It belongs to the manager, so
            // failures of earlier packages count too.
            if (downloadRetryTime > maxDownloadRetryTime) {
                Dispatch(Message::DownloadFailed, {std::any(packageName)});
                co_return false;
            }
        }
    }

    // Verify, on a worker: a package can be large.
    ThreadManager& threads = ThreadManager::RequireRegistered("UpdatePackage");
    // Shared with the worker jobs, so the stream lives as long as one of them still uses it.
    auto stream = std::make_shared<std::ifstream>(savePath, std::ios::binary);
    if (!stream->is_open()) {
        const std::string text = "cannot read " + savePath + ": " + std::strerror(errno);
        Log::Error("Unzip Error: " + text);
        Dispatch(Message::UnzipFailed, {std::any(packageName), std::any(text)});
        co_return false;
    }
    auto digest = threads.SetJob([stream] { return MD5HelperLower(*stream); });
    co_await digest;
    const auto computedPtr = digest->ResultAs<std::string>();
    const std::string computed = computedPtr ? *computedPtr : std::string();
    bool ok = false;
    if (computed != md5Value) {
        Log::Error("MD5 Not Equal");
        HoldRetries();  // the package is fetched again from scratch
        // Carries the expected digest first and the computed one second.
        Dispatch(Message::ZipError, {std::any(packageName), std::any(md5Value), std::any(computed)});
    } else {
        // Unpacked into a staging folder and moved into the data folder only
        // when every entry is in, so a kill or a refused entry never leaves
        // a half-applied tree for the next start (see PatchTransaction).
        LuaUnzipHelper::LogRemainFiles(LoadManager::dataPath());
        auto transaction = std::make_shared<PatchTransaction>(
            PatchTransaction::ForDataFolder(fs::path(savePath).filename().string()));
        // The event manager, the sink and the patch number are fetched here, before the job
        // starts, and copied into it, so its lambda does not look them up on the worker.
        auto* events = AppFacade::eventManager();
        auto job = threads.SetJob([stream, transaction, version = VersionInfo::onlinePatchVer,
                                   sink = LuaUnzipHelper::EventManagerSink(), events] {
            // The order is Begin, unpack into the staging folder, Commit. When unpacking throws,
            // Discard drops the staged files and the rethrow leaves the error on the job, where it
            // is read after the wait.
            transaction->Begin(version);
            try {
                LuaUnzipHelper::StartUnzipJobSync(*stream, transaction->StagedPath(), [events](float progress) {
                    if (events)
                        events->DispatchEvent(std::string(UI_ON_VERSIONUPDATE_MESSAGE),
                                              std::any(MessageStruct(Message::Unzip, {std::any(progress)})));
                }, sink);
            } catch (...) {
                stream->close();
                transaction->Discard();
                throw;
            }
            stream->close();
            transaction->Commit();
        });
        co_await job;
        if (job->Error()) {
            const std::string text = job->ErrorText();
            Log::Error("Unzip Error: " + text);
            HoldRetries();
            Dispatch(Message::UnzipFailed, {std::any(packageName), std::any(text)});
        } else {
            ok = true;
        }
    }
    // Closed before the removal, because some platforms refuse to delete an open file. The archive
    // goes whatever the outcome: after a failure, a file of full length would skip the download
    // next time and fail in the same way.
    stream->close();
    fs::remove(savePath, ec);
    co_return ok;
}

void VersionManager::ClearDownLoadData() {
    const fs::path root = LoadManager::Application_persistentDataPath();
    try {
        if (!fs::exists(root)) return;
        // The paths are collected before anything is deleted, because it is unspecified whether a
        // directory_iterator still reports entries removed during the walk.
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(root)) entries.push_back(entry.path());
        for (const auto& path : entries) {
            // symlink_status does not follow links, so a link to a folder is treated like a file:
            // the link goes and the folder it points to stays.
            if (fs::is_directory(fs::symlink_status(path))) {
                std::string name = path.filename().string();
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // Only folders that match one of these tests are removed, with "data" matched in
                // any letter case. Other subfolders stay.
                if (path.string().find("assetbundle") != std::string::npos || name == "data" ||
                    path.filename() == PatchTransaction::kFolderName)
                    fs::remove_all(path);
            } else if (path.filename() != engine::Preferences::FileName) {
                // Stored preferences live beside the downloads on a desktop,
                // not on a phone; they are not downloaded content.
                fs::remove(path);
            }
        }
    } catch (const std::exception& e) {
        Log::Error(std::string("ClearDownLoadData failed: ") + e.what());
        // Asks the application to quit and then passes the exception on, so the caller does not
        // carry on with a half-cleared folder.
        if (engine::World* world = Facade::GetWorld()) world->GetApplication().Quit();
        throw;
    }
}
