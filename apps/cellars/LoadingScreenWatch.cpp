/*
 * Polls the loading screen once a frame and acts on what changed since the frame before. OnFrame
 * first finishes a tap in progress; otherwise it finds the screen, then passes it to WatchStatus
 * and its dialog box to WatchDialog. The last texts seen are kept in status_ and dialog_, so a
 * text that stays up is logged once. A press queues the touch-down and sets liftAt_, which the
 * next frame uses to lift the finger.
 */
#include "LoadingScreenWatch.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "shell/update/ConfirmBox.h"
#include "shell/update/LoadingUI.h"

namespace {

std::string TextOf(const engine::Ref<engine::Text>& text) { return text ? text->GetText() : std::string(); }

bool Shown(const engine::SceneObject* object) { return object && object->ActiveInHierarchy(); }

}  // namespace

// Unknown text gives nullopt, which is not the same as None: stored in answer, it makes the next
// dialog count as unanswerable.
std::optional<LoadingScreenWatch::Answer> LoadingScreenWatch::ParseAnswer(std::string_view text) {
    if (text == "confirm") return Answer::Confirm;
    if (text == "cancel") return Answer::Cancel;
    if (text == "none") return Answer::None;
    return std::nullopt;
}

LoadingUI* LoadingScreenWatch::FindScreen() {
    if (screen_) return screen_.get();
    // The screen is made by the first update procedure; look for it until then.
    engine::SceneObject* bg = GetWorld().Find("init/ScreenCanvas2D/Loading/LoadingBg");
    LoadingUI* ui = bg ? bg->GetComponentInChildren<LoadingUI>(true) : nullptr;
    if (ui) screen_ = engine::Ref<LoadingUI>(ui);
    return ui;
}

void LoadingScreenWatch::OnFrame() {
    if (liftAt_) {
        // The finger goes up the frame after it went down: a tap, as a player makes it.
        engine::Input::Of(GetWorld()).Queue(
            engine::InputEvent::Touch(engine::InputEvent::Kind::TouchUp, kFinger, *liftAt_));
        liftAt_.reset();
        return;
    }
    LoadingUI* screen = FindScreen();
    if (!screen) return;
    WatchStatus(*screen);
    if (screen->confirmBox) WatchDialog(*screen->confirmBox);
}

void LoadingScreenWatch::WatchStatus(LoadingUI& screen) {
    std::string status = TextOf(screen.progressText);
    if (status == status_) return;
    // An empty status is remembered though not logged, so the same line coming back after a blank
    // is logged again.
    status_ = std::move(status);
    if (report && !status_.empty()) engine::Log::Info("[loading] " + status_);
}

void LoadingScreenWatch::WatchDialog(ConfirmBox& box) {
    if (!Shown(box.GetSceneObject())) {
        // Forgetting the text makes the same dialog count as new when it opens again.
        dialog_.clear();
        return;
    }
    const bool two = Shown(box.TwoButtonsGroup.get());
    std::string dialog = TextOf(box.Title) + ": " + TextOf(box.Body);
    if (dialog != dialog_) {
        dialog_ = dialog;
        dialogFrames_ = 0;
        std::string buttons = two ? "[" + TextOf(box.DoubleText1) + "] [" + TextOf(box.DoubleText2) + "]"
                                  : "[" + TextOf(box.OneText) + "]";
        if (report) engine::Log::Info("[dialog] " + dialog + "  " + buttons);
        // Only the first such dialog is kept, and it is recorded even when report is off, since
        // Player::CheckFailure ends the run on it.
        if (!answer && unanswerable_.empty()) unanswerable_ = dialog;
    }
    // The count goes up only when there is a button to press. The frame that first shows the
    // dialog counts as 1, so a delay of 30 presses on the 30th frame.
    if (!answer || *answer == Answer::None || ++dialogFrames_ < answerDelayFrames) return;

    // A dialog with one button has no cancel, so Confirm and Cancel both press that button.
    engine::Ref<engine::Button> button = two ? (*answer == Answer::Confirm ? box.TwoButtonConfirm : box.TwoButtonCancel)
                                             : box.OneButtonConfirm;
    const std::string caption = two ? (*answer == Answer::Confirm ? TextOf(box.DoubleText1) : TextOf(box.DoubleText2))
                                    : TextOf(box.OneText);
    // Leaves the frame count as it is, so the press is tried again on the next frame.
    if (!button) return;
    engine::Log::Info("[dialog] pressed [" + caption + "]");
    dialogFrames_ = 0;
    dialog_.clear();  // the same dialog shown again after the press is a new showing
    // Pressed through the pointer events, where the button is on the screen.
    auto* rect = button->GetSceneObject()->GetComponent<engine::RectTransform>();
    engine::Vector2 at = rect ? rect->CanvasRect().Center() : engine::Vector2{};
    if (engine::Canvas* canvas = engine::Canvas::FindInParents(*button->GetSceneObject()); canvas && canvas->scaleFactor > 0)
        at = at * (1 / canvas->scaleFactor);
    engine::Input::Of(GetWorld()).Queue(engine::InputEvent::Touch(engine::InputEvent::Kind::TouchDown, kFinger, at));
    // Kept so that the finger lifts where it went down, even if the button has moved or gone by
    // then.
    liftAt_ = at;
}
