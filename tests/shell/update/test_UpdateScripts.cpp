// The hot update driven from Lua: version numbers, the version manager's
// routines, the resumable download handler, unpacking, MD5 and texts.
#include <chrono>
#include <thread>

#include "UpdateFixture.h"
#include "bind/BinderRegistry.h"
#include "bind/ByteBuffer.h"
#include "bind/engine/EngineBindings.h"
#include "bind/LuaException.h"
#include "bind/LuaFrameLoop.h"
#include "bind/LuaState.h"
#include "shell/app/AppBindings.h"
#include "shell/jobs/JobsBindings.h"
#include "shell/update/LanguageModel.h"
#include "shell/update/UpdateBindings.h"

namespace {

using namespace updatetest;

// Runs Lua code against the fixture's world and version manager. The constructor binds the C++
// types and publishes the shared objects as globals; scripts hand results back through globals,
// which the tests read from `state`.
class UpdateScripts : public UpdateFixture {
protected:
    UpdateScripts() {
        bindings::BindEngine(state.L(), world);
        bindings::BinderRegistry reg;
        AddAppBinders(reg);
        AddJobsBinders(reg);
        AddUpdateBinders(reg);
        // Called once all three binder sets have been added to the registry, so that scripts see
        // the application, job and update types together.
        reg.BindAll(state.L());
        // The inherited world must already contain an object named GameManager, as the result of
        // Find is used directly.
        world.Find("GameManager")->AddComponent<bindings::LuaFrameLoop>(state);
        state["versions"] = versions;
        state["events"] = AppFacade::eventManager();
        state["DATA"] = dataDir.Path().string();
    }
    // These are static and outlive the fixture. A script here sets them to 31 and 200 MiB, while
    // other tests count on build 30.
    ~UpdateScripts() override {
        VersionInfo::cppVersion = 30;
        VersionManager::curDownLoadSize = 0;
    }

    // Steps frames (with real time between them) until the script sets `done`.
    bool RunScript(const std::string& code, std::chrono::seconds limit = std::chrono::seconds(30)) {
        // Set before the script starts, so the loop below reads a boolean from its first pass and
        // not a value left by an earlier run.
        state["done"] = false;
        // The body becomes a function run by bind.start, which is what allows bind.await inside
        // it. `done = true` is its last statement, so a failed assert midway leaves the flag
        // false. The line break before it keeps a trailing Lua comment in `code` from swallowing
        // it.
        state.DoString("bind.start(function()\n" + code + "\ndone = true\nend)");
        const auto end = std::chrono::steady_clock::now() + limit;
        // The limit is measured in real time, not frames, so a routine that never finishes yields
        // false instead of hanging the test run.
        while (!state["done"].As<bool>() && std::chrono::steady_clock::now() < end) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return state["done"].As<bool>();
    }

    // Built after the inherited members and destroyed before them, so the world exists for the
    // whole life of the Lua state.
    bindings::LuaState state;
};

TEST_F(UpdateScripts, VersionNumbersFlagsAndNamesReachScriptsBothWays) {
    // Written from C++ and read by the script; the checks after the script cover the opposite
    // direction.
    VersionInfo::localPatchVer = 4;
    state.DoString(R"lua(
        assert(VersionInfo.cppVersion == 30 and VersionInfo.coreVersion == 1 and VersionInfo.localPatchVer == 4)
        assert(VersionInfo.onlineVersionInfo == nil)
        VersionInfo.cppVersion = 31
        VersionInfo.onlineVersionInfo = '{"apk_version": "31"}'
        assert(VersionManager.GetPatchFile(3, 5) == "3to5.zip" and VersionManager.GetFullFile(7) == "full7.zip")
        assert(VersionManager.GetDecivePath() == "Android/" and VersionManager.GetVersionTextPath() == "res/version.txt")
        assert(VersionManager.VERSION_FILE == "version.txt" and VersionManager.VERSION_INFO_FILE == "versioninfo.txt")
        assert(VersionManager.Message.CheckVersionFailed == 3 and VersionManager.Message.UpdateClient == 13)
        local m = VersionManager.MessageStruct.New(VersionManager.Message.UpdateClient)
        assert(m.e == VersionManager.Message.UpdateClient, "MessageStruct reached through its class")
        assert(versions.isUpdateVersion and versions.downloadRetryInterval == 2)
        VersionManager.useMobileData = true
        VersionManager.curDownLoadSize = 200 * 1048576
        versions.urlConfig = {downLoadServerUrl = "http://example.invalid/zs/", extra = {1, 2}}
        local pressed = false
        versions.OnPause = function() pressed = true end
        versions.OnPause()
        assert(pressed)
    )lua");
    EXPECT_EQ(VersionInfo::cppVersion, 31);
    // value_or keeps an unset value an ordinary mismatch. The text is compared as the script
    // assigned it, not as parsed JSON.
    EXPECT_EQ(VersionInfo::onlineVersionInfo.value_or(""), R"({"apk_version": "31"})");
    EXPECT_TRUE(VersionManager::useMobileData);
    EXPECT_EQ(VersionManager::curDownLoadSize, 200 * 1048576);
    // A Lua table with string keys has to arrive as a JSON object, and the sequence `{1, 2}` as an
    // array.
    EXPECT_EQ(versions->urlConfig, nlohmann::json::parse(R"({"downLoadServerUrl": "http://example.invalid/zs/", "extra": [1, 2]})"));
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. It
    // also shows that the URL is built from the table the script assigned.
    EXPECT_EQ(versions->VersionRequestUrl().rfind("http://example.invalid/zs/resource2.php?", 0), 0u);
}

TEST_F(UpdateScripts, ScriptRunsTheVersionCheckAndThePatchStepAndHearsEveryMessage) {
    StartServer();
    const nlohmann::json entry = Publish("1to2.zip", MakeZip({{"lua/New.lua", "-- new"}, {"res/version.txt", "2"}}));
    // The server's answer: application build 30 equals the running one, so no client update is
    // due, while resource version 2 calls for the published patch. The temporary stream closes at
    // once, before the script sends its request.
    std::ofstream(versionsFile) << nlohmann::json{{"apk_version", "30"},
                                                  {"host", "http://" + server->Address() + "/"},
                                                  {"current", {{"resversion", 2}}},
                                                  {"resources", {entry}}}
                                       .dump();
    // The listener is registered before the check starts, so that the first message is recorded
    // too. `codes` is a global because a second script reads it afterwards.
    ASSERT_TRUE(RunScript(R"lua(
        codes = {}
        events:RegisterEvent("ui_on_versionupdate_message", function(m) codes[#codes + 1] = m.e end)
        local check = versions:NeedUpdateClient()
        bind.await(check)
        mustUpdate = check.Current
        local pass = versions:StartUpdateVersion()
        assert(not pass.IsDone)
        bind.await(pass)
        patched = pass.Current
        host = versions.urlConfig.downLoadUrl
    )lua"));
    EXPECT_FALSE(state["mustUpdate"].As<bool>());
    EXPECT_TRUE(state["patched"].As<bool>());
    EXPECT_EQ(state["host"].As<std::string>(), "http://" + server->Address() + "/");
    EXPECT_EQ(ReadData("lua/New.lua"), "-- new");
    // The new version is the one carried by the `res/version.txt` inside the patch.
    EXPECT_EQ(VersionInfo::localPatchVer, 2);
    // The codes scripts heard, in order (progress repeats folded).
    state.DoString(R"lua(
        local folded = {}
        for _, c in ipairs(codes) do
            if folded[#folded] ~= c or (c ~= VersionManager.Message.Download and c ~= VersionManager.Message.Unzip) then
                folded[#folded + 1] = c
            end
        end
        heard = table.concat(folded, ",")
    )lua");
    // Runs of Download or Unzip count once, since their number depends on how the data arrives:
    // Download, Download, Unzip becomes Download, Unzip. A repeat of another code is kept and
    // would break the match.
    EXPECT_EQ(state["heard"].As<std::string>(), "2,4,5,10");
}

TEST_F(UpdateScripts, VersionCheckFailureYieldsNothing) {
    StartServer();
    // Changes only the address in the configuration, so the request reaches the running server but
    // a folder it does not serve.
    versions->urlConfig["downLoadServerUrl"] = "http://" + server->Address() + "/missing/";
    std::filesystem::remove(versionsFile);  // resource2.php answers 404
    ASSERT_TRUE(RunScript(R"lua(
        local check = versions:NeedUpdateClient()
        bind.await(check)
        outcome = tostring(check.Current)
    )lua"));
    // nil is distinct from false, which would mean that the check succeeded and no client update
    // is needed.
    EXPECT_EQ(state["outcome"].As<std::string>(), "nil");
    ASSERT_NE(Last(Message::CheckVersionFailed), nullptr);
}

TEST_F(UpdateScripts, DownloadHandlerFromScriptsResumesAPartialFile) {
    StartServer();
    const std::string body(300000, 'x');
    Publish("big.bin", body);
    state["URL"] = "http://" + server->Address() + "/big.bin";
    state["PATH"] = (dataDir.Path() / "big.bin").string();
    // Has to be in place before the script creates the handler, because the resume offset comes
    // from the size of this file.
    dataDir.Write("big.bin", body.substr(0, 1000));  // an earlier attempt's bytes
    ASSERT_TRUE(RunScript(R"lua(
        local request = HttpRequest.Get(URL)
        local calls, last = 0, 0
        local handler = DownloadHandlerFileRange.New(PATH, request, function(p, speed) calls = calls + 1; last = p end)
        range = request:GetRequestHeader("Range")
        started = false
        handler.StartDownloadEvent = function() started = handler.TotalFileSize end
        request:SetDownloadHandler(handler)
        request:Send()
        bind.await(request)
        handler:Dispose()
        assert(handler.isDisposed and not handler.FileStream and handler:GetData() == nil)
        code, local_, total, progress, calls_ = request.responseCode, handler.LocalFileSize, handler.FileSize, last, calls
    )lua"));
    // Read before the request was sent, so it is the creation of the handler that sets the header.
    // 1000 bytes are present as offsets 0 to 999, so the next one wanted is 1000.
    EXPECT_EQ(state["range"].As<std::string>(), "bytes=1000-");
    EXPECT_EQ(state["code"].As<int>(), 206);
    // The trailing underscore is needed because `local` is a Lua keyword.
    EXPECT_EQ(state["local_"].As<int>(), 1000);
    EXPECT_EQ(state["total"].As<int>(), 300000);
    // The start event sees the size of the whole file, not the 299000 bytes still to come. The
    // value would still be false had the event not fired.
    EXPECT_EQ(state["started"].As<int>(), 300000);
    EXPECT_FLOAT_EQ(state["progress"].As<float>(), 1.0f);
    // How many progress calls come depends on how the data is split up, so only a minimum is
    // checked.
    EXPECT_GE(state["calls_"].As<int>(), 1);
    // The received part must be added to the partial file: 1000 + 299000 = 300000 bytes.
    EXPECT_EQ(testkit::ReadFile(dataDir.Path() / "big.bin"), body);
}

TEST_F(UpdateScripts, UnzipFormsAndMD5FromScripts) {
    // ByteBuffer carries the archive to Lua as binary data. The name ending in a slash makes a
    // folder entry, so this archive has three entries.
    state["GOOD"] = bindings::ByteBuffer(MakeZip({{"a.txt", "alpha"}, {"dir/", ""}, {"dir/b.txt", "beta"}}));
    state["EVIL"] = bindings::ByteBuffer(MakeZip({{"../escape.txt", "no"}}));
    state["OUT"] = (dataDir.Path() / "out").string();
    ASSERT_TRUE(RunScript(R"lua(
        assert(MD5Helper.ComputeMD5("abc") == "900150983CD24FB0D6963F7D28E17F72")
        assert(MD5Helper.MD5ByteToStr("\1\171") == "01AB")

        local seen = {}
        LuaUnzipHelper.StartUnzipJobSync(GOOD, OUT .. "/sync", function(p) seen[#seen + 1] = p end)
        syncProgress = table.concat(seen, " ")
        local ok, err = pcall(LuaUnzipHelper.StartUnzipJobSync, EVIL, OUT .. "/evil")
        syncRefused = not ok and tostring(err)

        local onMain = true
        local last = 0
        local job = LuaUnzipHelper.StartUnzipJob(GOOD, OUT .. "/job", function(p)
            onMain = onMain and events.IsMainThread
            last = p
        end)
        bind.await(job)
        bind.nextFrame()  -- the last progress values are handed over on the frame the job ends
        jobError, jobLast, jobOnMain = tostring(job.error), last, onMain
        local bad = LuaUnzipHelper.StartUnzipJob(EVIL, OUT .. "/evil2")
        bind.await(bad)
        badError = tostring(bad.error)
    )lua"));
    // Thirds of a float, widened to Lua's double and printed with 14 digits, show the rounding of
    // single precision: 0.33333334326744 rather than 0.33333333333333.
    EXPECT_EQ(state["syncProgress"].As<std::string>(), "0.33333334326744 0.66666668653488 1");
    EXPECT_NE(state["syncRefused"].As<std::string>().find("escape.txt"), std::string::npos)
        << state["syncRefused"].As<std::string>();
    EXPECT_EQ(testkit::ReadFile(dataDir.Path() / "out/sync/dir/b.txt"), "beta");
    EXPECT_EQ(state["jobError"].As<std::string>(), "nil");
    EXPECT_FLOAT_EQ(state["jobLast"].As<float>(), 1.0f);
    // The script combines the flag with `and` on each call, so a single callback off the main
    // thread turns it false for good.
    EXPECT_TRUE(state["jobOnMain"].As<bool>());
    EXPECT_EQ(testkit::ReadFile(dataDir.Path() / "out/job/a.txt"), "alpha");
    // A job does not throw into the script; its failure is read from `error` once the await
    // returns.
    EXPECT_NE(state["badError"].As<std::string>().find("escape.txt"), std::string::npos);
    // Both refused archives were aimed at direct subfolders of `out`, so one step up would have
    // put the file here in either case.
    EXPECT_FALSE(std::filesystem::exists(dataDir.Path() / "out/escape.txt"));
}

TEST_F(UpdateScripts, LanguageModelLooksUpTextsInTheStoredLanguage) {
    // Text 760000 has no Japanese form on purpose, to exercise the fallback to English.
    packageDir.Write("data/res/internal/language/language.txt",
                     R"({"720047": {"En": "Checking", "Jpn": "確認中"}, "760000": {"En": "Notice"}})");
    state.DoString(R"lua(
        assert(LanguageModel.GetLanShortName(LanguageModel.Language.JPN) == "Jpn")
        assert(LanguageModel.GetLanShortName(99) == "En")
        assert(LanguageModel.GetLocalDefaultLan() == LanguageModel.Language.EN)
        english = LanguageModel.New()
    )lua");
    // Set after `english` was created: that model must keep its language, while the one made next
    // picks up the stored preference.
    env->Prefs().SetInt(LanguageModel::kLanguagePreference, 10);
    state.DoString(R"lua(
        local japanese = LanguageModel.New()
        assert(japanese.curLan == LanguageModel.Language.JPN)
        texts = table.concat({english:GetTextByID(720047), japanese:GetTextByID("720047"),
                              japanese:GetTextByID(760000), "[" .. japanese:GetTextByID(1) .. "]"}, "|")
    )lua");
    // Ids work as numbers and as strings. An unknown id gives an empty text, which the brackets
    // make visible.
    EXPECT_EQ(state["texts"].As<std::string>(), "Checking|確認中|Notice|[]");
}

}  // namespace
