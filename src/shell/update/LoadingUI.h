#pragma once
// The loading screen's component: turns every "ui_on_versionupdate_message"
// into the progress bar, the status line or a dialog, with texts from the
// localised table. Its references are set by the screen's template.
#include <any>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "shell/update/ConfirmBox.h"

class LoadingUI : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "LoadingUI"; }

    engine::Ref<engine::Slider> progress;
    engine::Ref<engine::Text> progressText;
    engine::Ref<ConfirmBox> confirmBox;

    void OnCreate() override;
    void OnStart() override;

    void DispatchVersionUpdateMessage(const std::any& _msg);

    // T(id) followed by ":" and the percentage (progress × 100 clamped to 0…100, two decimals).
    static std::string ProgressLine(int textId, float progress);
    // bytes / 1,048,576 rounded to two decimals, written without trailing zeros.
    static std::string MegabytesText(std::int64_t bytes);
    // Replaces "{0}" in `format`.
    static std::string Format(std::string format, const std::string& arg);
    // Whether the screen shows the simplified-Chinese logo.
    static bool IsChineseScreen(int selectLan, const std::string& systemLanguage);

private:
    engine::Routine<> Register();
    void ChooseLogo();
    static std::string T(int id);
    void Quit();
};
