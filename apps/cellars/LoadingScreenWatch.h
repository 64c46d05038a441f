#pragma once
// Stands in for the person in front of a headless player's loading screen:
// logs every new status line and every dialog the screen shows (when
// reporting), and, when asked to, taps a dialog button (through the pointer
// events, where the button is on the screen) after the dialog has been up for
// a moment, logging which. With no answer at all a dialog cannot be answered
// by anyone: Unanswerable() then names it. Lives on the "GameManager" object,
// so it outlasts the scene changes of the update procedures.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class LoadingUI;
class ConfirmBox;

class LoadingScreenWatch : public engine::Behaviour {
public:
    enum class Answer { None, Confirm, Cancel };

    std::string_view TypeName() const override { return "LoadingScreenWatch"; }

    // Nothing: nobody is there to answer (a dialog shown is Unanswerable);
    // None: somebody watches and presses nothing, so the dialog stays up.
    std::optional<Answer> answer;
    bool report = true;  // log status lines and dialogs
    // Frames a dialog stays up before it is answered.
    int answerDelayFrames = 30;

    // "confirm", "cancel" or "none"; nothing for any other text.
    static std::optional<Answer> ParseAnswer(std::string_view text);

    void OnFrame() override;

    // "<title>: <body>" of the first dialog shown while `answer` is nothing;
    // empty otherwise.
    const std::string& Unanswerable() const { return unanswerable_; }

private:
    LoadingUI* FindScreen();
    void WatchStatus(LoadingUI& screen);
    void WatchDialog(ConfirmBox& box);

    engine::Ref<LoadingUI> screen_;
    std::string status_;
    std::string dialog_;  // title and body of the dialog on screen, empty when none
    int dialogFrames_ = 0;
    static constexpr int kFinger = 7;
    std::optional<engine::Vector2> liftAt_;  // a tap in progress: where to lift the finger
    std::string unanswerable_;
};
