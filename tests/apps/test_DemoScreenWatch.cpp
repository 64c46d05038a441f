// The player's stand-in for a person at the loading screen: it reports what
// the screen shows and taps the dialog button it was told to.
#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "LoadingScreenWatch.h"
#include "engine/io/Environment.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/app/ManagerName.h"
#include "shell/update/ConfirmBox.h"
#include "shell/update/LoadingUI.h"
#include "shell/update/VersionManager.h"
#include "testkit/EngineFixture.h"
#include "testkit/LogCapture.h"

namespace {

using Message = VersionManager::Message;

// The loading screen where the first update procedure puts it, built in code.
class ScreenWatchTest : public testkit::EngineFixture {
protected:
    // Members initialise in declaration order, so the log capture is already listening and env
    // exists before scope takes a reference to it. The body then builds, by hand, the tree
    // init/ScreenCanvas2D/Loading/LoadingBg with the dialog, the slider and the status text
    // beneath it.
    ScreenWatchTest() : env(engine::Environment::ForDesktop(packageDir.Path(), dataDir.Path())), scope(*env) {
        // Set before the managers are added below. The destructor puts it back to null while the
        // fixture's world still exists, so the static facade does not keep a pointer to a world
        // that is gone.
        Facade::SetWorld(&world);
        watch = world.CreateSceneObject("GameManager")->AddComponent<LoadingScreenWatch>();
        AppFacade::Instance().AddManager<EventManager>(ManagerName::Event);
        // Laid out on a screen canvas, since the watch taps the buttons where they are.
        auto* init = world.CreateSceneObject("init");
        auto* canvas = world.CreateSceneObject("ScreenCanvas2D", init->GetTransform());
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::RectTransform>();
        auto* place = Filling("Loading", canvas);
        auto* root = Filling("LoadingBg", place);
        auto* boxObject = Filling("Box", root);
        box = boxObject->AddComponent<ConfirmBox>();
        box->TwoButtonsGroup = Filling("Two", boxObject);
        box->OneButtonGroup = Filling("One", boxObject);
        // The two centres are 400 apart and each button is 150 wide, which leaves a gap of 250. A
        // tap meant for one cannot land on the other, so the cases below can tell confirm from
        // cancel.
        box->TwoButtonConfirm = ButtonAt("Yes", box->TwoButtonsGroup.get(), {-200, 0});
        box->TwoButtonCancel = ButtonAt("No", box->TwoButtonsGroup.get(), {200, 0});
        box->OneButtonConfirm = ButtonAt("Ok", box->OneButtonGroup.get(), {0, -100});
        // The loop walks pointers to the fields, so each field gets a Text of its own. All five
        // objects share one name and can be told apart only through the box.
        for (auto* field : {&box->Title, &box->Body, &box->DoubleText1, &box->DoubleText2, &box->OneText})
            *field = world.CreateSceneObject("Text", boxObject->GetTransform())->AddComponent<engine::Text>();
        boxObject->SetActive(false);
        auto* ui = root->AddComponent<LoadingUI>();
        ui->progress = world.CreateSceneObject("Slider", root->GetTransform())->AddComponent<engine::Slider>();
        // status points to the same component as progressText, so the tests read exactly what
        // LoadingUI has written.
        ui->progressText = status = world.CreateSceneObject("Status", root->GetTransform())->AddComponent<engine::Text>();
        ui->confirmBox = box;
        RunFrames(2);
    }
    ~ScreenWatchTest() override { Facade::SetWorld(nullptr); }

    engine::SceneObject* Filling(const char* name, engine::SceneObject* parent) {
        engine::SceneObject* o = world.CreateSceneObject(name, parent->GetTransform());
        o->AddComponent<engine::RectTransform>()->Stretch();
        return o;
    }
    engine::Button* ButtonAt(const char* name, engine::SceneObject* parent, engine::Vector2 at) {
        engine::SceneObject* o = world.CreateSceneObject(name, parent->GetTransform());
        auto* r = o->AddComponent<engine::RectTransform>();
        r->SetAnchoredPosition(at);
        r->SetSizeDelta({150, 60});
        o->AddComponent<engine::Image>();
        return o->AddComponent<engine::Button>();
    }

    // The expected line is taken from what the box shows at the moment, so the tests do not depend
    // on any wording. Call it while the dialog's texts are still in place.
    std::string DialogLine() const { return "[dialog] " + box->Title->GetText() + ": " + box->Body->GetText(); }

    testkit::LogCapture log;
    std::unique_ptr<engine::Environment> env;
    engine::Environment::Scope scope;
    // These three point into components held by the world's scene objects. The fixture never
    // deletes them.
    LoadingScreenWatch* watch = nullptr;
    ConfirmBox* box = nullptr;
    engine::Text* status = nullptr;
};

TEST_F(ScreenWatchTest, StatusLinesAreReportedOnceEach) {
    // Three messages but two different texts: 0.25, then 0.5 twice. With three frames after each,
    // the count of 2 below shows that neither a repeated message nor a further frame repeats the
    // line.
    for (float progress : {0.25f, 0.5f, 0.5f}) {
        // std::any keeps the exact type it is given, so the f suffix and the explicit int64_t
        // matter: a plain 10 would be stored as an int.
        VersionManager::Dispatch(Message::Download, {std::any(progress), std::any(0.0f), std::any(std::int64_t{10})});
        RunFrames(3);
    }
    ASSERT_NE(status->GetText().find("50.00%"), std::string::npos);
    EXPECT_EQ(log.Count(engine::LogType::Info, "[loading] "), 2);
    EXPECT_EQ(log.Count(engine::LogType::Info, "[loading] " + status->GetText()), 1);
}

TEST_F(ScreenWatchTest, DialogsAreReportedAndAnsweredAsToldAfterTheirDelay) {
    struct Case {
        std::string name;
        LoadingScreenWatch::Answer answer;
        Message message;
        std::vector<std::any> param;
        bool quits;  // the pressed button quits the application (for good: last case)
    };
    const std::vector<Case> cases = {
        {"nothing pressed", LoadingScreenWatch::Answer::None, Message::DownloadUseMobileData,
         {std::any(std::int64_t{157286400})}, false},
        {"confirm on two buttons", LoadingScreenWatch::Answer::Confirm, Message::DownloadUseMobileData,
         {std::any(std::int64_t{157286400})}, false},
        {"cancel on two buttons", LoadingScreenWatch::Answer::Cancel, Message::CheckVersionFailed,
         {std::any(std::string("http://x")), std::any(std::int64_t{500}), std::any(std::string("boom"))}, true},
    };
    // The cases share one world and one watch. Each one clears the log and the static flag first
    // and hides the box at the end, so nothing carries over except the quit request.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        watch->answer = c.answer;
        // The flag is static and outlives a case. Starting from false means that a true found
        // later can only come from this case's button.
        VersionManager::useMobileData = false;
        VersionManager::Dispatch(c.message, c.param);
        // The box opens within Dispatch, before any frame has run, so its texts can be read at
        // once.
        ASSERT_TRUE(box->GetSceneObject()->ActiveSelf());
        const std::string line = DialogLine();
        // The two batches bracket the delay. If it were 30 frames, the dialog must still stand
        // after 28 and be answered by 33. A delay of 2 or less would leave no frame here in which
        // the line could be reported.
        RunFrames(watch->answerDelayFrames - 2);
        EXPECT_TRUE(box->GetSceneObject()->ActiveSelf()) << "answered before its delay";
        EXPECT_EQ(log.Count(engine::LogType::Info, line), 1);
        RunFrames(5);
        const bool pressed = c.answer != LoadingScreenWatch::Answer::None;
        // A press closes the box, while Answer::None leaves it standing even after the delay has
        // passed.
        EXPECT_EQ(box->GetSceneObject()->ActiveSelf(), !pressed);
        EXPECT_EQ(log.Count(engine::LogType::Info, "[dialog] pressed ["), pressed ? 1 : 0);
        EXPECT_EQ(world.GetApplication().QuitRequested(), c.quits);
        if (c.message == Message::DownloadUseMobileData) {
            EXPECT_EQ(VersionManager::useMobileData, pressed);
        }
        // With nothing pressed the box is still open here. The extra frame lets the watch see the
        // screen without a dialog before the next case opens one.
        box->Hide();
        RunFrames(1);
    }
}

// With nobody there (no answer at all) a dialog is named as one nobody can
// answer, whether or not the screen is reported; a watcher that presses
// nothing leaves it up without that.
TEST_F(ScreenWatchTest, ADialogWithNobodyToAnswerItIsNamedReportedOrNot) {
    struct Case {
        const char* name;
        std::optional<LoadingScreenWatch::Answer> answer;
        bool report;
        bool unanswerable;
    };
    const Case cases[] = {
        {"nobody, quiet", std::nullopt, false, true},
        {"nobody, reported", std::nullopt, true, true},
        {"watching, pressing nothing", LoadingScreenWatch::Answer::None, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // Every case gets a new watch with no memory of earlier dialogs. The previous one is
        // switched off at the end of its case, because two active watches could both report and
        // spoil the count of 1.
        auto* fresh = world.CreateSceneObject("Watch")->AddComponent<LoadingScreenWatch>();
        watch->GetSceneObject()->SetActive(false);  // only the fresh watch looks
        fresh->answer = c.answer;
        fresh->report = c.report;
        // One frame without a dialog comes first, to show that an absent person alone is not
        // enough to fill Unanswerable().
        RunFrames(1);
        EXPECT_TRUE(fresh->Unanswerable().empty());
        VersionManager::Dispatch(Message::CheckVersionFailed,
                                 {std::any(std::string("http://x")), std::any(std::int64_t{500}), std::any(std::string("boom"))});
        RunFrames(2);
        const std::string shown = box->Title->GetText() + ": " + box->Body->GetText();
        // Unanswerable() gives title and body without the "[dialog] " tag. It is filled in the
        // quiet case too, where the log count below is 0.
        EXPECT_EQ(fresh->Unanswerable(), c.unanswerable ? shown : std::string());
        EXPECT_EQ(log.Count(engine::LogType::Info, "[dialog] "), c.report ? 1 : 0);
        box->Hide();
        fresh->GetSceneObject()->SetActive(false);
        RunFrames(1);
    }
}

TEST(ScreenWatchAnswers, ParseKnowsTheThreeAnswers) {
    EXPECT_EQ(LoadingScreenWatch::ParseAnswer("confirm"), LoadingScreenWatch::Answer::Confirm);
    EXPECT_EQ(LoadingScreenWatch::ParseAnswer("cancel"), LoadingScreenWatch::Answer::Cancel);
    EXPECT_EQ(LoadingScreenWatch::ParseAnswer("none"), LoadingScreenWatch::Answer::None);
    // Matching is case-sensitive. Unknown text gives nullopt, which differs from "none": that
    // parses to an answer, the one that presses nothing.
    EXPECT_EQ(LoadingScreenWatch::ParseAnswer("Confirm"), std::nullopt);
}

}  // namespace
