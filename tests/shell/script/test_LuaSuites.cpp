// Runs every script of tests/lua/ against the real bindings, one test per
// script. A script fails by raising an error; step(n) runs n frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "bind/LuaException.h"
#include "shell/map/MapComponents.h"
#include "shell/script/SoundManager.h"
#include "shell/script/TimerManager.h"
#include "testkit/TempDir.h"

namespace {

const std::filesystem::path kSuiteDir = std::filesystem::path(CELLARS_SOURCE_DIR) / "tests" / "lua";

std::vector<std::string> Suites() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kSuiteDir))
        if (e.path().extension() == ".lua" && e.path().stem() != "testlib") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class LuaSuite : public ScriptFixture, public ::testing::WithParamInterface<std::string> {
protected:
    LuaSuite() {
        AppFacade::Instance().AddManager<TimerManager>(ManagerName::Timer);
        AppFacade::Instance().AddManager<SoundManager>(ManagerName::Sound);
        MapComponents::Register(world.Components());
        for (const auto& e : std::filesystem::directory_iterator(kSuiteDir))
            if (e.path().extension() == ".lua")
                packageDir.Write(LuaManager::ScriptFolder() + "/" + e.path().filename().string(),
                                 testkit::ReadFile(e.path()));
        (*lua)["step"] = std::function<void(int)>([this](int n) { RunFrames(n); });
    }
};

TEST_P(LuaSuite, Passes) {
    try {
        lua->DoFile(GetParam() + ".lua");
    } catch (const bindings::LuaException& e) {
        FAIL() << GetParam() << ".lua: " << e.what() << "\n" << e.Traceback();
    }
    // Errors inside callbacks the engine ran are logged, not raised: they fail the suite too.
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
    for (const auto& m : log.Entries())
        if (m.type == engine::LogType::Exception) ADD_FAILURE() << m.message;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LuaSuite, ::testing::ValuesIn(Suites()),
                         [](const auto& info) { return info.param; });

}  // namespace
