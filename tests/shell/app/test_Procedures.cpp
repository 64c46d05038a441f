/*
 * Follows a state change through the game manager, from the request to the procedure's callbacks.
 * ChangeState ends the current procedure and loads the scenes at once, but the new procedure
 * begins in the next frame. The fixture replaces the scene loader and the script lookup with
 * lambdas that write to the same trace as the scripted procedures, so the relative order of loads
 * and callbacks can be compared directly. The last tests cover the manager's effects on the
 * application and on the frame-rate statistics.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "shell/app/AppFacade.h"
#include "shell/app/GameManager.h"
#include "shell/app/ManagerName.h"
#include "shell/diag/FPSCalculator.h"

namespace {

using Trace = std::shared_ptr<std::vector<std::string>>;

// A procedure standing in for a script class.
class ScriptedProc : public Proc {
public:
    ScriptedProc(std::string name, Trace trace) : Proc(std::move(name)), trace_(std::move(trace)) {}
    void onBegin(const ProcParams& p) override {
        // The count shows whether the parameters arrived, as in "begin ProcLobby 2".
        trace_->push_back("begin " + type() + " " + std::to_string(p.size()));
    }
    void process() override { trace_->push_back("process " + type()); }
    void fixedUpdate() override {}
    void onEnd() override { trace_->push_back("end " + type()); }

private:
    Trace trace_;
};

class Procedures : public AppFixture {
protected:
    Procedures() {
        AppFacade::Instance().AddManager<GameManager>(ManagerName::Game);
        gm = AppFacade::gameManager();
        gm->Controller().SetSceneLoader([t = trace](const std::string& name, bool additive) {
            t->push_back((additive ? "add " : "load ") + name);
        });
        // Gives the three outcomes a script lookup can have: a procedure for a name in the
        // scripted list, an exception for "Broken", and null for the rest. The list is shared, so
        // a test can change it after the finder is installed.
        gm->Controller().SetScriptProcFinder([t = trace, s = scripted](const std::string& type) -> std::shared_ptr<Proc> {
            for (auto& name : *s)
                if (name == type) return std::make_shared<ScriptedProc>(type, t);
            if (type == "Broken") throw std::runtime_error("script error in Broken.new");
            return nullptr;
        });
    }
    GameManager* gm = nullptr;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<std::string>> scripted = std::make_shared<std::vector<std::string>>();
};

TEST_F(Procedures, ScenesLoadInTheRequestFrameAndTheProcedureBeginsOneFrameLater) {
    scripted->push_back("ProcLobby");
    gm->ChangeState("ProcLobby", std::vector<std::string>{"a", "b", "c"}, {std::any(1), std::any(std::string("x"))});
    EXPECT_EQ(*trace, (std::vector<std::string>{"load a", "add b", "add c"}));
    EXPECT_EQ(gm->CurrentState(), nullptr);
    // Asking for the name while no procedure is current throws, so callers need to check
    // CurrentState first.
    EXPECT_THROW(gm->CurrentStateName(), NullReferenceError);
    RunFrames(1);
    ASSERT_NE(gm->CurrentState(), nullptr);
    EXPECT_EQ(gm->CurrentStateName(), "ProcLobby");
    // Index 3 follows the three scene loads, and 2 is the number of parameters passed.
    EXPECT_EQ(trace->at(3), "begin ProcLobby 2");
    RunFrames(1);
    EXPECT_EQ(trace->back(), "process ProcLobby");
}

TEST_F(Procedures, ScriptClassWinsOverBuiltInAndFailuresFallBack) {
    scripted->push_back("ProcInit");
    EXPECT_NE(dynamic_cast<ScriptedProc*>(gm->Controller().findProc("ProcInit").get()), nullptr);
    scripted->clear();
    EXPECT_EQ(gm->Controller().findProc("ProcInit")->type(), "ProcInit");  // the built-in
    EXPECT_EQ(dynamic_cast<ScriptedProc*>(gm->Controller().findProc("ProcInit").get()), nullptr);
    EXPECT_EQ(gm->Controller().findProc("Broken"), nullptr);  // an error counts as no class
}

TEST_F(Procedures, TwoRequestsInOneFrameBothBeginInOrderAndTheLaterStays) {
    *scripted = {"A", "B"};
    gm->ChangeState("A");
    gm->ChangeState("B");
    RunFrames(1);
    // The exact comparison also shows that the frame in which a procedure begins does not yet call
    // process, and that B's arrival makes no end call on A.
    EXPECT_EQ(*trace, (std::vector<std::string>{"begin A 0", "begin B 0"}));
    EXPECT_EQ(gm->CurrentStateName(), "B");
}

TEST_F(Procedures, UnknownNameEndsTheCurrentAndLogsWrongType) {
    scripted->push_back("A");
    gm->ChangeState("A");
    RunFrames(1);
    gm->ChangeState("Nope");
    // The old procedure ends inside the ChangeState call, before any frame runs.
    EXPECT_EQ(trace->back(), "end A");
    EXPECT_TRUE(log.Count(engine::LogType::Error, "Wrong Type: Nope") == 1);
    RunFrames(2);
    EXPECT_EQ(gm->CurrentState(), nullptr);
}

TEST_F(Procedures, GameManagerKeepsTheScreenAwakeAndSaysGoodbye) {
    EXPECT_EQ(world.GetApplication().SleepTimeout(), engine::Application::NeverSleep);
    // The flag is static and may still be set from an earlier world, so it is cleared to tie the
    // later true to this shutdown.
    AppFacade::isShuttingDown = false;
    RunFrames(1);
    world.Shutdown();
    EXPECT_TRUE(AppFacade::isShuttingDown);
    EXPECT_TRUE(log.Count(engine::LogType::Info, "~GameManager was destroyed") == 1);
}

}  // namespace

namespace {
TEST_F(Procedures, GameManagerFeedsTheFrameRateStatisticsEveryFrame) {
    // The calculator is shared by the whole process, so only the difference counts. With a
    // 200-frame window, a start at 198 would end at (198 + 3) % 200 = 1.
    const int before = FPSCalculator::Instance().MeasureInterval();
    RunFrames(3);
    EXPECT_EQ(FPSCalculator::Instance().MeasureInterval(), (before + 3) % FPSCalculator::WindowFrames);
}
}  // namespace
