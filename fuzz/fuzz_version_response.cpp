// The download server's version response, through the real version check and
// patch step against a loopback server, so nothing leaves the machine. The
// check's outcome must be what the response's "apk_version" says (a decimal
// integer as a number or text, compared with the installed build; anything
// else, or a response nested deeper than 64, is a failed check); the patch
// step must take its version from "current", report every failure with
// exactly one message, and write nothing in the writable folder but the
// content tree and the packages it downloads.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "FuzzWorld.h"
#include "engine/core/World.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/app/ManagerName.h"
#include "shell/jobs/ThreadManager.h"
#include "shell/update/VersionInfo.h"
#include "shell/update/VersionManager.h"

namespace fs = std::filesystem;
using Message = VersionManager::Message;

namespace {

// A valid archive with no entries: a package that unpacks to nothing.
constexpr char kEmptyZip[22] = {'P', 'K', 5, 6};

// Serves the response under test at /resource2.php and the packages below /packages/.
class Server {
public:
    explicit Server(const fs::path& packages) {
        server_.Get("/resource2.php", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(body_, "application/json");
        });
        server_.set_mount_point("/packages", packages.string());
        // Headers and body go out as separate writes; without this each
        // response waits for a delayed acknowledgement.
        server_.set_tcp_nodelay(true);
        // One request per connection: stopping the server then does not wait
        // for an idle keep-alive connection to time out.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) fuzz::Fail("cannot listen on loopback");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Server() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void Serve(std::string body) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
    }

private:
    httplib::Server server_;
    std::mutex mutex_;
    std::string body_;
    int port_ = 0;
    std::thread thread_;
};

struct Update {
    fs::path packages = fuzz::FreshFolder("version-packages");
    Server server{packages};
    VersionManager* versions = nullptr;
    std::vector<VersionManager::MessageStruct> messages;

    Update() {
        engine::World& world = fuzz::ShellWorld();
        auto* go = world.CreateSceneObject("GameManager");
        world.MarkPersistent(go);
        auto& facade = AppFacade::Instance();
        facade.AddManager<EventManager>(ManagerName::Event);
        facade.AddManager<ThreadManager>(ManagerName::Thread);
        facade.AddManager<VersionManager>(ManagerName::Version);
        versions = Facade::GetManager<VersionManager>(ManagerName::Version);
        AppFacade::eventManager()->RegisterEvent(
            std::string(VersionManager::UI_ON_VERSIONUPDATE_MESSAGE), EventCallback([this](const std::any& p) {
                messages.push_back(std::any_cast<const VersionManager::MessageStruct&>(p));
            }));
        const fs::path config = fuzz::PackageFolder() / "data" / "res" / "internal" / "configurl.txt";
        fs::create_directories(config.parent_path());
        std::ofstream(config) << nlohmann::json{{"downLoadServerUrl", server.Url()}}.dump();
        std::ofstream(packages / "not-a-zip.zip") << "not a zip";
        std::ofstream(packages / "empty.zip", std::ios::binary).write(kEmptyZip, sizeof kEmptyZip);
        world.Step();  // the version manager reads its configuration
    }

    template <class T>
    T Run(engine::Routine<T> routine) {
        auto result = std::make_shared<std::optional<T>>();
        versions->StartRoutine(Capture(std::move(routine), result));
        engine::World& world = fuzz::ShellWorld();
        // Far beyond any loopback exchange; libFuzzer's own time-out comes first.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!result->has_value()) {
            fuzz::Check(std::chrono::steady_clock::now() < deadline, "the routine did not finish in 60 s");
            world.Step();
            if (!result->has_value()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return **result;
    }

    int Count(Message code) const {
        int n = 0;
        for (const auto& m : messages) n += m.e == code;
        return n;
    }

private:
    template <class T>
    static engine::Routine<> Capture(engine::Routine<T> routine, std::shared_ptr<std::optional<T>> out) {
        *out = co_await routine;
    }
};

Update& Instance() {
    static Update update;
    return update;
}

// A decimal integer that fits an int, given as a JSON integer or as text with
// white space around it.
std::optional<int> DecimalInt(const nlohmann::json& v) {
    long long value = 0;
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() ? v.get<unsigned long long>() > INT_MAX
                                   : (v.get<long long>() > INT_MAX || v.get<long long>() < INT_MIN))
            return std::nullopt;
        return static_cast<int>(v.get<long long>());
    }
    if (!v.is_string()) return std::nullopt;
    std::string_view t = v.get_ref<const std::string&>();
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!t.empty() && space(t.front())) t.remove_prefix(1);
    while (!t.empty() && space(t.back())) t.remove_suffix(1);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return static_cast<int>(value);
}

// The package name as the patch step reads it: text as it stands, anything else as JSON.
std::string FileName(const nlohmann::json& resource) {
    const auto& f = resource["file"];
    return f.is_string() ? f.get<std::string>() : f.dump();
}

// How deep brackets nest in a JSON text, outside strings (1 for "{}"). The
// version check refuses a response nested deeper than 64.
int BracketDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}
constexpr int kMaxDepth = 64;

// Package names the patch step may be run with here: plain file names. A
// name with folder steps would make the harness write outside its folders
// until the patch step checks package names itself.
bool PlainNames(const nlohmann::json& info) {
    if (!info.is_object() || !info.contains("resources") || !info["resources"].is_array()) return true;
    for (const auto& r : info["resources"]) {
        if (!r.is_object() || !r.contains("file")) continue;
        const std::string name = FileName(r);
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos ||
            name.find('\0') != std::string::npos)
            return false;
    }
    return true;
}

// The writable folder may hold the content tree and the packages being
// downloaded (named after the package and the patch version), nothing else.
void CheckWritableFolder(const nlohmann::json& info, int patch) {
    std::set<fs::path> allowed{fuzz::DataFolder() / "data"};
    if (info.is_object() && info.contains("resources") && info["resources"].is_array())
        for (const auto& r : info["resources"])
            if (r.is_object() && r.contains("file"))
                allowed.insert(fuzz::DataFolder() / (FileName(r) + std::to_string(patch)));
    for (const auto& e : fs::directory_iterator(fuzz::DataFolder()))
        fuzz::Check(allowed.contains(e.path()),
                    "something else was written to the writable folder: " + e.path().string());
}

}  // namespace

CELLARS_FUZZ_TARGET(FuzzVersionResponse) {
    fuzz::QuietLog();
    Update& u = Instance();
    const std::string body = fuzz::ToText(std::span(data, size));
    u.server.Serve(body);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fuzz::DataFolder())) fs::remove_all(e.path(), ec);

    // The check.
    VersionInfo::cppVersion = 30;
    VersionInfo::onlineVersionInfo.reset();
    u.messages.clear();
    const std::optional<bool> outcome = u.Run(u.versions->NeedUpdateClient());
    const bool tooDeep = BracketDepth(body) > kMaxDepth;
    const auto info = tooDeep ? nlohmann::json::object() : nlohmann::json::parse(body, nullptr, false);
    std::optional<int> apk;
    if (info.is_object() && info.contains("apk_version")) apk = DecimalInt(info["apk_version"]);
    fuzz::Check(outcome.has_value() == apk.has_value(),
                apk ? "a response with a decimal \"apk_version\" failed the check"
                    : "a response without a decimal \"apk_version\" passed the check");
    if (apk) {
        fuzz::Check(*outcome == (30 < *apk), "the outcome does not follow \"apk_version\"");
        fuzz::Check(VersionInfo::onlineVersionInfo == body, "the response was not kept as it came");
    }
    fuzz::Check(u.Count(Message::CheckVersionFailed) == !outcome.has_value(), "CheckVersionFailed not sent once");
    fuzz::Check(u.Count(Message::UpdateClient) == (outcome == true), "UpdateClient not sent once");

    // The patch step, with the packages served from the harness's folder.
    if (!PlainNames(info)) return 0;
    std::string stored = body;
    if (info.is_object() && !tooDeep) {
        // A later "host" replaces an earlier one, so the harness appends its
        // own instead of rewriting the document: a deep document reaches the
        // code under test as it came, without the harness recursing over it.
        const std::string host = "\"host\":\"" + u.server.Url() + "packages/\"";
        const std::size_t end = stored.find_last_of('}');
        stored.insert(end, info.empty() ? host : "," + host);
    }
    VersionInfo::onlineVersionInfo = stored;
    VersionInfo::localPatchVer = 0;
    u.versions->downloadRetryTime = VersionManager::maxDownloadRetryTime;  // one attempt per package
    u.versions->downloadRetryInterval = 0;
    u.messages.clear();
    const bool done = u.Run(u.versions->StartUpdateVersion());
    std::optional<int> current;
    if (info.is_object() && info.contains("current") && info["current"].is_object() &&
        info["current"].contains("resversion"))
        current = DecimalInt(info["current"]["resversion"]);
    fuzz::Check(VersionInfo::onlinePatchVer == current.value_or(0), "the patch version is not \"current\"'s");
    const int failures =
        u.Count(Message::DownloadFailed) + u.Count(Message::ZipError) + u.Count(Message::UnzipFailed);
    fuzz::Check(failures == !done, done ? "a successful patch step reported a failure"
                                        : "a failed patch step did not say why, once");
    if (done) fuzz::Check(VersionInfo::localPatchVer == VersionInfo::onlinePatchVer, "the patch version was not taken");
    CheckWritableFolder(info, VersionInfo::onlinePatchVer);
    return 0;
}
