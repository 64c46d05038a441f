/*
 * Feeds update messages to the loading screen and checks the status text, slider, dialog box and
 * logos it changes. The fixture builds the scene objects by hand and writes the language table,
 * MakeScreen attaches the component and runs its first frames, and Send passes messages through
 * the same static dispatch the update code uses. Whatever the screen should find at startup, such
 * as a saved language choice, has to be in place before MakeScreen. The last group of checks on
 * number text and language choice calls static helpers and needs no scene.
 */
#include "shell/update/LoadingUI.h"

#include <gtest/gtest.h>

#include "engine/io/Environment.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/app/ManagerName.h"
#include "shell/update/LanguageModel.h"
#include "shell/update/VersionManager.h"
#include "testkit/EngineFixture.h"

namespace {

using Message = VersionManager::Message;

// A loading screen built in code, as its template would build it.
class LoadingUITest : public testkit::EngineFixture {
protected:
    LoadingUITest() : env(engine::Environment::ForDesktop(packageDir.Path(), dataDir.Path())), scope(*env) {
        // The process keeps the first table it reads; every test writes the same one.
        packageDir.Write("data/res/internal/language/language.txt",
                         R"j({"720047":{"En":"Checking"},"720048":{"En":"Check failed ({0})"},)j"
                         R"j("720051":{"En":"Downloading"},"720053":{"En":"Download failed"},)j"
                         R"j("720054":{"En":"Bad package"},"720056":{"En":"Unpacking"},)j"
                         R"j("720063":{"En":"Use {0} MiB of mobile data?"}})j");
        Facade::SetWorld(&world);
        // The pointer is not used again; the object is created just so that it is in the world
        // when the manager is added.
        auto* gm = world.CreateSceneObject("GameManager");
        AppFacade::Instance().AddManager<EventManager>(ManagerName::Event);
        (void)gm;
        auto* root = world.CreateSceneObject("LoadingBg");
        auto* bg = world.CreateSceneObject("Background", root->GetTransform());
        // The tests address the logos by position: 0 is Logo, 1 is Logo_CHS, 2 is Logo_DCH.
        for (const char* name : {"Logo", "Logo_CHS", "Logo_DCH"}) logos.push_back(world.CreateSceneObject(name, bg->GetTransform()));
        // With Logo_CHS hidden and the other two shown, a swap is visible on all three objects.
        logos[1]->SetActive(false);
        slider = world.CreateSceneObject("Slider", root->GetTransform())->AddComponent<engine::Slider>();
        status = world.CreateSceneObject("Status", root->GetTransform())->AddComponent<engine::Text>();
        auto* boxObject = world.CreateSceneObject("Box", root->GetTransform());
        box = boxObject->AddComponent<ConfirmBox>();
        box->TwoButtonsGroup = world.CreateSceneObject("Two", boxObject->GetTransform());
        box->OneButtonGroup = world.CreateSceneObject("One", boxObject->GetTransform());
        // Going through the transform leads back to the same object, so this button sits on the
        // group itself, while the cancel button gets a child object of its own.
        box->TwoButtonConfirm = box->TwoButtonsGroup->GetTransform()->GetSceneObject()->AddComponent<engine::Button>();
        box->TwoButtonCancel = world.CreateSceneObject("Cancel", box->TwoButtonsGroup->GetTransform())->AddComponent<engine::Button>();
        box->OneButtonConfirm = box->OneButtonGroup->AddComponent<engine::Button>();
        box->Title = world.CreateSceneObject("Title", boxObject->GetTransform())->AddComponent<engine::Text>();
        box->Body = world.CreateSceneObject("Body", boxObject->GetTransform())->AddComponent<engine::Text>();
        // The box starts hidden, so a test that finds it active knows that a message opened it.
        boxObject->SetActive(false);
        root_ = root;
    }
    // This body runs before the base fixture is torn down, so Facade no longer points at the world
    // when that is destroyed.
    ~LoadingUITest() override { Facade::SetWorld(nullptr); }

    // The widget fields are assigned between adding the component and running the frames, so code
    // that runs in those frames finds them set. The caller gets a pointer to a component owned by
    // the scene.
    LoadingUI* MakeScreen() {
        auto* ui = root_->AddComponent<LoadingUI>();
        ui->progress = slider;
        ui->progressText = status;
        ui->confirmBox = box;
        RunFrames(2);
        return ui;
    }
    void Send(Message e, std::vector<std::any> param = {}) { VersionManager::Dispatch(e, std::move(param)); }
    static std::string T(int id) { return LanguageModel::Instance().GetTextByID(id); }

    // Declared before scope, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the environment outlives its scope.
    std::unique_ptr<engine::Environment> env;
    engine::Environment::Scope scope;
    engine::SceneObject* root_ = nullptr;
    std::vector<engine::SceneObject*> logos;
    engine::Slider* slider = nullptr;
    engine::Text* status = nullptr;
    ConfirmBox* box = nullptr;
};

TEST_F(LoadingUITest, ProgressLinesClampAndRoundToTwoDecimals) {
    MakeScreen();
    struct Case {
        Message code;
        float progress;
        std::string suffix;
    };
    for (const auto& c : {Case{Message::Download, 0.45678f, ":45.68%"}, Case{Message::Download, 1.5f, ":100.00%"},
                          Case{Message::Unzip, -0.2f, ":0.00%"}, Case{Message::Unzip, 0.25f, ":25.00%"}}) {
        // Parameters are matched by position and exact type: the fraction is a float and the last
        // value a 64-bit integer. A plain 10 would be stored in std::any as an int, which a cast
        // to std::int64_t rejects.
        Send(c.code, {std::any(c.progress), std::any(0.0f), std::any(std::int64_t{10})});
        EXPECT_EQ(status->GetText(), (c.code == Message::Download ? "Downloading" : "Unpacking") + c.suffix);
    }
    // The slider still holds the value of the last case, 0.25.
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
    Send(Message::CheckVersion);
    EXPECT_EQ(status->GetText(), "Checking");
    Send(Message::Finish);
    EXPECT_FALSE(slider->GetSceneObject()->ActiveSelf());
}

TEST_F(LoadingUITest, DialogsShowTheirTextsAndButtonsAct) {
    MakeScreen();
    // The address comes first but does not appear in the dialog; the status code fills {0} and the
    // reason goes on a second line.
    Send(Message::CheckVersionFailed, {std::any(std::string("http://x")), std::any(std::int64_t{404}),
                                       std::any(std::string("Not Found"))});
    ASSERT_TRUE(box->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(box->Body->GetText(), "Check failed (404) \n(msg:Not Found)");
    EXPECT_TRUE(box->TwoButtonsGroup->ActiveSelf());
    EXPECT_FALSE(box->OneButtonGroup->ActiveSelf());
    box->TwoButtonCancel->Click();
    EXPECT_TRUE(world.GetApplication().QuitRequested());
    EXPECT_FALSE(box->GetSceneObject()->ActiveSelf());

    // The flag is static and may hold a value from earlier code, so it is cleared to show that the
    // confirm click sets it.
    VersionManager::useMobileData = false;
    Send(Message::DownloadUseWifi);  // as the patch step sends it: no size, no dialog
    EXPECT_FALSE(box->GetSceneObject()->ActiveSelf());
    // 157286400 / 1048576 = 150, the number expected in the text.
    Send(Message::DownloadUseMobileData, {std::any(std::int64_t{157286400})});
    EXPECT_EQ(box->Body->GetText(), "Use 150 MiB of mobile data?");
    box->TwoButtonConfirm->Click();
    EXPECT_TRUE(VersionManager::useMobileData);
    EXPECT_FALSE(box->GetSceneObject()->ActiveSelf());

    Send(Message::ZipError, {std::any(std::string("1to2.zip")), std::any(std::string("aa")), std::any(std::string("bb"))});
    EXPECT_EQ(box->Body->GetText(), "Bad package aa bb");
    // The previous dialog was not answered, so this message also has to replace its text and
    // switch from whichever button group it used.
    Send(Message::DownloadFailed, {std::any(std::string("1to2.zip"))});
    EXPECT_TRUE(box->OneButtonGroup->ActiveSelf());
    EXPECT_FALSE(box->TwoButtonsGroup->ActiveSelf());
    EXPECT_EQ(box->Body->GetText(), "Download failed");
}

// Sizes are divided by 1048576 and rounded to two decimals without trailing zeros: 1572864 gives
// 1.5, and 1234567 gives 1.177, shown as 1.18. A saved choice of 5 or 1 overrides the language
// tag; with 0 the tag decides.
TEST(LoadingUIText, MegabytesAndLogoChoice) {
    EXPECT_EQ(LoadingUI::MegabytesText(157286400), "150");
    EXPECT_EQ(LoadingUI::MegabytesText(1572864), "1.5");
    EXPECT_EQ(LoadingUI::MegabytesText(1234567), "1.18");
    EXPECT_TRUE(LoadingUI::IsChineseScreen(5, "en"));
    EXPECT_FALSE(LoadingUI::IsChineseScreen(1, "zh-CN"));
    EXPECT_TRUE(LoadingUI::IsChineseScreen(0, "zh-CN"));
    EXPECT_FALSE(LoadingUI::IsChineseScreen(0, "en"));
}

TEST_F(LoadingUITest, SimplifiedChineseChoiceSwapsTheLogos) {
    // Saved before the screen exists, because no message follows: the logos are swapped by the
    // screen's own startup.
    env->Prefs().SetInt("select_lan", 5);
    MakeScreen();
    EXPECT_FALSE(logos[0]->ActiveSelf());
    EXPECT_TRUE(logos[1]->ActiveSelf());
    EXPECT_FALSE(logos[2]->ActiveSelf());
}

}  // namespace
