/*
 * Drives a VersionManager through real HTTP downloads and records what it reports. A test normally
 * calls StartServer first, then Publish to place packages in the served folder and Announce to
 * describe them in VersionInfo, and finally RunRoutine, which steps the world until the update
 * coroutine returns. Messages gathered on the way are read through Codes and Last, and the
 * requests the server logged through ServerLog. Publish and Announce depend on StartServer, which
 * creates the folder and the address they use.
 */
#pragma once
// The hot update against the dev download server, in-process on loopback: a
// world with the GameManager object carrying the event, thread and version
// managers, a package whose URL configuration points at the server, and
// every "ui_on_versionupdate_message" recorded.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "DownloadServer.h"
#include "engine/io/Environment.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/app/ManagerName.h"
#include "shell/jobs/ThreadManager.h"
#include "shell/update/MD5Helper.h"
#include "shell/update/VersionInfo.h"
#include "shell/update/VersionManager.h"
#include "testkit/EngineFixture.h"
#include "testkit/TempDir.h"
#include "testkit/ZipArchive.h"

namespace updatetest {

namespace fs = std::filesystem;
using Message = VersionManager::Message;

using Entry = testkit::ZipEntry;
using testkit::MakeZip;

inline std::string Lower(std::string s) {
    // tolower is undefined for negative values, so each char passes through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class UpdateFixture : public testkit::EngineFixture {
protected:
    UpdateFixture() : env(engine::Environment::ForDesktop(packageDir.Path(), dataDir.Path())), scope(*env) {
        // Facade holds the world statically, so it is pointed at this test's world before managers
        // are added and cleared again in the destructor.
        Facade::SetWorld(&world);
        auto* go = world.CreateSceneObject("GameManager");
        world.MarkPersistent(go);
        auto& facade = AppFacade::Instance();
        facade.AddManager<EventManager>(ManagerName::Event);
        facade.AddManager<ThreadManager>(ManagerName::Thread);
        facade.AddManager<VersionManager>(ManagerName::Version);
        versions = Facade::GetManager<VersionManager>(ManagerName::Version);
        AppFacade::eventManager()->RegisterEvent(
            std::string(VersionManager::UI_ON_VERSIONUPDATE_MESSAGE), EventCallback([this](const std::any& p) {
                // The reference cast throws std::bad_any_cast if the event carries another payload
                // type; push_back then stores a copy.
                messages.push_back(std::any_cast<const VersionManager::MessageStruct&>(p));
            }));
        // These are static and would otherwise carry one test's versions and flags into the next
        // test of the same process.
        VersionInfo::localPatchVer = 0;
        VersionInfo::onlinePatchVer = 0;
        VersionInfo::onlineVersionInfo.reset();
        VersionManager::useMobileData = false;
        VersionManager::pauseDownload = false;
        versionsFile = serverDir.Write("versions.json", R"({"apk_version":"30"})");
    }
    ~UpdateFixture() override {
        // The server is stopped here, not left to its own destructor: its log callback uses
        // logMutex and serverLog, which are declared after server and so destroyed before it. The
        // pointer is null in tests that never start a server.
        if (server) server->Stop();
        Facade::SetWorld(nullptr);
    }

    // Starts the server with the given faults, points the package at it and
    // runs the first frame (the version manager reads its configuration).
    void StartServer(DownloadServerOptions options = {}) {
        // root, versionsFile and log are overwritten whatever the caller passed; the other options
        // are kept.
        options.root = serverDir.Path() / "files";
        fs::create_directories(options.root);
        options.versionsFile = versionsFile;
        options.log = [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            serverLog.emplace_back(line);
        };
        server = std::make_unique<DownloadServer>(std::move(options));
        server->Start();
        // Written after Start, because the address comes from the server, and before the frame in
        // which the manager reads it.
        packageDir.Write("data/res/internal/configurl.txt",
                         R"({"downLoadServerUrl":"http://)" + server->Address() + R"(/"})");
        RunFrames(1);
    }

    // Adds a package to the server's folder and returns its list entry.
    nlohmann::json Publish(const std::string& file, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its entry is returned.
        std::ofstream(serverDir.Path() / "files" / file, std::ios::binary) << bytes;
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        return {{"file", file}, {"md5", Lower(MD5Helper::ComputeMD5(data))}, {"size", std::to_string(bytes.size())}};
    }
    // The version response announcing `packages` for patch `version`.
    void Announce(int version, const std::vector<nlohmann::json>& list, int apk = 30) {
        // Starting from an explicit array makes an empty list serialize as [] and not as null.
        nlohmann::json packages = nlohmann::json::array();
        for (const auto& p : list) packages.push_back(p);
        // Puts the response straight into VersionInfo, as if it had already been fetched.
        // apk_version is a string here, while resversion stays a number.
        VersionInfo::onlineVersionInfo = nlohmann::json{{"apk_version", std::to_string(apk)},
                                                        {"host", "http://" + server->Address() + "/"},
                                                        {"current", {{"resversion", version}}},
                                                        {"resources", packages}}
                                             .dump();
    }

    // `afterFrame` is called after every frame.
    template <class T>
    T RunRoutine(engine::Routine<T> routine, std::chrono::seconds limit = std::chrono::seconds(60),
                 const std::function<void()>& afterFrame = {}) {
        auto* host = Facade::GetManager<VersionManager>(ManagerName::Version);
        // Shared with the Capture coroutine, which may still be running after a timeout and must
        // then have somewhere valid to write.
        auto result = std::make_shared<std::optional<T>>();
        host->StartRoutine(Capture(std::move(routine), result));
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!result->has_value() && std::chrono::steady_clock::now() < end) {
            world.Step();
            if (afterFrame) afterFrame();
            // The short pause leaves the worker and server threads time to progress between
            // frames.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // A timeout records a failure and returns a default T, so the test goes on and T must be
        // default constructible.
        EXPECT_TRUE(result->has_value()) << "the routine did not finish";
        return result->value_or(T{});
    }

    std::vector<Message> Codes() const {
        std::vector<Message> codes;
        // Runs of Download or Unzip progress shrink to one code, while repeats of other codes are
        // kept: Download, Download, Unzip, Download gives Download, Unzip, Download.
        for (const auto& m : messages)
            if (codes.empty() || codes.back() != m.e || (m.e != Message::Download && m.e != Message::Unzip))
                codes.push_back(m.e);
        return codes;
    }
    const VersionManager::MessageStruct* Last(Message code) const {
        // Searches from the newest message back. The pointer refers into messages and may dangle
        // once another message is recorded.
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->e == code) return &*it;
        return nullptr;
    }
    std::vector<std::string> ServerLog() {
        std::lock_guard lock(logMutex);
        return serverLog;
    }
    std::string ReadData(const std::string& rel) const { return testkit::ReadFile(dataDir.Path() / "data" / rel); }

    std::unique_ptr<engine::Environment> env;
    // Must stay below env: it is built from *env and has to be destroyed first.
    engine::Environment::Scope scope;
    testkit::TempDir serverDir{"update-server"};
    fs::path versionsFile;
    std::unique_ptr<DownloadServer> server;
    VersionManager* versions = nullptr;
    std::vector<VersionManager::MessageStruct> messages;
    std::mutex logMutex;
    std::vector<std::string> serverLog;

private:
    template <class T>
    static engine::Routine<> Capture(engine::Routine<T> routine, std::shared_ptr<std::optional<T>> out) {
        // A static coroutine taking its arguments by value keeps the routine and the result slot
        // in its own frame, so neither depends on the RunRoutine call still being active.
        T value = co_await routine;
        *out = std::move(value);
    }
};

}  // namespace updatetest
