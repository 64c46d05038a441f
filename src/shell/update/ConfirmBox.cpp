/*
 * Fills in the dialog's texts, shows the group of buttons that fits and attaches the caller's
 * actions as click listeners. Hiding the box deactivates its scene object, and OnDisable then
 * strips the listeners, so actions from one showing do not run in the next. References the
 * template left unset are skipped.
 */
#include "shell/update/ConfirmBox.h"

#include "shell/update/LanguageModel.h"

namespace {

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (text) text->SetText(value);
}

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

void ConfirmBox::SetTwoButtonInfo(const std::string& title, const std::string& body, Action onConfirm,
                                  Action onCancel, std::optional<std::string> confirmWord,
                                  std::optional<std::string> cancelWord) {
    SetText(Title, title);
    SetText(Body, body);
    // The optional is tested, not the text, so an empty string counts as a given word and only
    // nullopt falls back to the language table.
    SetText(DoubleText1, confirmWord ? *confirmWord : LanguageModel::Instance().GetTextByID(kConfirmWordId));
    SetText(DoubleText2, cancelWord ? *cancelWord : LanguageModel::Instance().GetTextByID(kCancelWordId));
    GetSceneObject()->SetActive(true);
    SetActive(TwoButtonsGroup, true);
    SetActive(OneButtonGroup, false);
    engine::Ref<ConfirmBox> self(this);
    if (TwoButtonConfirm)
        TwoButtonConfirm->onClick.AddListener([self, onConfirm] {
            // The action runs before Hide, so the box ends up hidden even if the action showed it
            // again. The action may also destroy the box, hence the test of self.
            if (onConfirm) onConfirm();
            if (self) self->Hide();
        });
    if (TwoButtonCancel)
        TwoButtonCancel->onClick.AddListener([self, onCancel] {
            if (onCancel) onCancel();
            if (self) self->Hide();
        });
}

void ConfirmBox::SetOneButtonInfo(const std::string& title, const std::string& body, Action onConfirm,
                                  std::optional<std::string> confirmWord) {
    SetText(Title, title);
    SetText(Body, body);
    SetText(OneText, confirmWord ? *confirmWord : LanguageModel::Instance().GetTextByID(kConfirmWordId));
    GetSceneObject()->SetActive(true);
    SetActive(OneButtonGroup, true);
    SetActive(TwoButtonsGroup, false);
    if (OneButtonConfirm)
        OneButtonConfirm->onClick.AddListener([onConfirm] {
            if (onConfirm) onConfirm();
        });
}

void ConfirmBox::Hide() { GetSceneObject()->SetActive(false); }

void ConfirmBox::OnDisable() {
    for (const auto& button : {TwoButtonConfirm, TwoButtonCancel, OneButtonConfirm})
        if (button) button->onClick.RemoveAllListeners();
}
