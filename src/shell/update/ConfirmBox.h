#pragma once
// The loading screen's dialog with one or two buttons. Its references are set
// by the screen's template. Every showing starts with fresh click listeners:
// disabling the box removes them all.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class ConfirmBox : public engine::Behaviour {
public:
    using Action = std::function<void()>;
    static constexpr int kConfirmWordId = 500442;
    static constexpr int kCancelWordId = 500443;

    std::string_view TypeName() const override { return "ConfirmBox"; }

    engine::Ref<engine::SceneObject> TwoButtonsGroup;
    engine::Ref<engine::Button> TwoButtonConfirm;
    engine::Ref<engine::Button> TwoButtonCancel;
    engine::Ref<engine::SceneObject> OneButtonGroup;
    engine::Ref<engine::Button> OneButtonConfirm;
    engine::Ref<engine::Text> Title;
    engine::Ref<engine::Text> Body;
    engine::Ref<engine::Text> DoubleText1;
    engine::Ref<engine::Text> DoubleText2;
    engine::Ref<engine::Text> OneText;

    // Each button runs its action (when given) and then hides the box.
    void SetTwoButtonInfo(const std::string& title, const std::string& body, Action onConfirm, Action onCancel,
                          std::optional<std::string> confirmWord = std::nullopt,
                          std::optional<std::string> cancelWord = std::nullopt);
    // The button runs its action; the box stays until the action hides it.
    void SetOneButtonInfo(const std::string& title, const std::string& body, Action onConfirm,
                          std::optional<std::string> confirmWord = std::nullopt);
    void Hide();

    void OnDisable() override;
};
