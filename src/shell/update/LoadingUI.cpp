/*
 * Turns version-update messages into what the loading screen shows. On creation the component
 * picks the logo from the language preference or, without one, the system language; on start a
 * routine waits for the event manager and registers a callback. Each message then reaches
 * DispatchVersionUpdateMessage, which reads its loosely typed parameters and sets the slider, the
 * status line or a dialog. The dialog buttons lead back into the update through ProcUpdate,
 * ProcUpdateClient and VersionManager's mobile-data flag, or quit the application.
 */
#include "shell/update/LoadingUI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/platform/PlatformUtilsSharp.h"
#include "shell/update/LanguageModel.h"
#include "shell/update/ProcUpdate.h"
#include "shell/update/ProcUpdateClient.h"
#include "shell/update/VersionInfo.h"
#include "shell/update/VersionManager.h"

using Message = VersionManager::Message;

namespace {

constexpr int kDialogTitle = 760000;

template <class T>
const T* Param(const VersionManager::MessageStruct& m, std::size_t i) {
    // The pointer form of any_cast gives null on a type mismatch, so a missing parameter and one
    // of another type look the same to callers. The type must match exactly: an int is not found
    // as std::int64_t.
    return i < m.param.size() ? std::any_cast<T>(&m.param[i]) : nullptr;
}

std::string ParamText(const VersionManager::MessageStruct& m, std::size_t i) {
    if (auto* s = Param<std::string>(m, i)) return *s;
    return {};
}

}  // namespace

std::string LoadingUI::T(int id) { return LanguageModel::Instance().GetTextByID(id); }

std::string LoadingUI::Format(std::string format, const std::string& arg) {
    // The search resumes behind the inserted text, so an argument that itself contains "{0}" is
    // not expanded again and the loop ends.
    for (std::size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + arg.size()))
        format.replace(at, 3, arg);
    return format;
}

std::string LoadingUI::ProgressLine(int textId, float value) {
    // A value of 0.5 gives ":50.00%" and 1.2 gives ":100.00%".
    const double percent = std::clamp(static_cast<double>(value) * 100.0, 0.0, 100.0);
    char text[32];
    std::snprintf(text, sizeof text, ":%.2f%%", percent);
    return T(textId) + text;
}

std::string LoadingUI::MegabytesText(std::int64_t bytes) {
    // 1,572,864 bytes give "1.50" and then "1.5"; 104,857,600 bytes give "100.00" and then "100".
    const double mib = std::round(static_cast<double>(bytes) / 1048576.0 * 100.0) / 100.0;
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", mib);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    // The decimal point stops the loop above, so zeros of the whole part survive; a point left at
    // the end is dropped here.
    if (s.back() == '.') s.pop_back();
    return s;
}

bool LoadingUI::IsChineseScreen(int selectLan, const std::string& systemLanguage) {
    // A stored choice settles the matter; the system language counts only when the preference is
    // 0.
    if (selectLan != 0) return selectLan == static_cast<int>(LanguageModel::Language::ZH);
    return systemLanguage == "ChineseSimplified" || systemLanguage == "zh-CN" || systemLanguage == "zh-Hans" ||
           systemLanguage == "zh_CN" || systemLanguage == "zh";
}

void LoadingUI::OnCreate() { ChooseLogo(); }

void LoadingUI::ChooseLogo() {
    int selectLan = 0;
    if (engine::Environment::HasCurrent())
        selectLan = engine::Environment::Current().Prefs().GetInt(LanguageModel::kLanguagePreference, 0);
    bool chinese = selectLan == static_cast<int>(LanguageModel::Language::ZH);
    if (selectLan == 0) {
        std::string language;
        // A failed query leaves the language empty, which counts as not Chinese, so the screen
        // still comes up.
        try {
            language = PlatformUtilsSharp::GetLocalLanguage();
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("system language unknown: ") + e.what());
        }
        chinese = IsChineseScreen(0, language);
        engine::Log::Info("############" + language + " " + (chinese ? "True" : "False"));
    }
    engine::Log::Info("LoadingUILoadingUIOversea");
    // Other languages keep the logos as the template has them; only the Chinese case switches
    // objects, and a path that is not found is skipped.
    if (!chinese) return;
    engine::Transform* root = GetSceneObject()->GetTransform();
    for (const char* path : {"Background/Logo", "Background/Logo_DCH"})
        if (engine::Transform* t = root->Find(path)) t->GetSceneObject()->SetActive(false);
    if (engine::Transform* t = root->Find("Background/Logo_CHS")) t->GetSceneObject()->SetActive(true);
}

void LoadingUI::OnStart() { StartRoutine(Register()); }

// Looks for the event manager once per frame and registers as soon as there is one, so the
// component may start before it.
engine::Routine<> LoadingUI::Register() {
    while (!AppFacade::eventManager()) co_await engine::NextFrame{};
    // The callback holds this reference rather than a bare pointer and tests it for each message,
    // so messages that arrive after the component is gone are dropped.
    engine::Ref<LoadingUI> self(this);
    AppFacade::eventManager()->RegisterEvent(std::string(VersionManager::UI_ON_VERSIONUPDATE_MESSAGE),
                                             EventCallback([self](const std::any& msg) {
                                                 if (self) self->DispatchVersionUpdateMessage(msg);
                                             }));
}

void LoadingUI::Quit() { GetWorld().GetApplication().Quit(); }

void LoadingUI::DispatchVersionUpdateMessage(const std::any& _msg) {
    // A payload of another type gives null and the message is ignored.
    const auto* msg = std::any_cast<VersionManager::MessageStruct>(&_msg);
    if (!msg) return;
    const auto setStatus = [this](const std::string& text) {
        if (progressText) progressText->SetText(text);
    };
    const auto setProgress = [this](float value) {
        if (progress) progress->SetValue(value);
    };
    // May be null when the template sets no dialog; the cases below test it before use, and the
    // status line and slider work without it.
    ConfirmBox* box = confirmBox.get();
    const std::string title = T(kDialogTitle);
    const auto quit = [self = engine::Ref<LoadingUI>(this)] {
        if (self) self->Quit();
    };
    // Instance is looked up when the button is pressed, not when the dialog is built, so it may
    // have gone or changed by then.
    const auto retryPatch = [] {
        if (ProcUpdate::Instance) ProcUpdate::Instance->StartUpdate();
    };
    const auto acceptMobileData = [] { VersionManager::useMobileData = true; };

    switch (msg->e) {
        case Message::CheckVersion: setStatus(T(720047)); break;
        case Message::CheckVersionFailed: {
            // The code is expected as std::int64_t at index 1 and the text at index 2; a missing
            // code shows as 0, a missing text as nothing.
            const auto* code = Param<std::int64_t>(*msg, 1);
            const std::string body = Format(T(720048), std::to_string(code ? *code : 0)) + " \n(msg:" +
                                     ParamText(*msg, 2) + ")";
            if (box)
                box->SetTwoButtonInfo(title, body, [] {
                    if (ProcUpdateClient::Instance) ProcUpdateClient::Instance->RetryCheck();
                }, quit);
            break;
        }
        case Message::Download:
        case Message::Unzip: {
            // Both phases drive the same slider; a missing or differently typed value shows as 0.
            const auto* value = Param<float>(*msg, 0);
            const float p = value ? *value : 0.0f;
            setProgress(p);
            setStatus(ProgressLine(msg->e == Message::Download ? 720051 : 720056, p));
            break;
        }
        case Message::DownloadSucc: setStatus(T(720052)); break;
        case Message::DownloadUseMobileData: {
            // The size is in bytes and shown in MiB; without it a text that takes no size is used.
            const auto* size = Param<std::int64_t>(*msg, 0);
            const std::string body = size ? Format(T(720063), MegabytesText(*size)) : T(720049);
            if (box) box->SetTwoButtonInfo(title, body, acceptMobileData, quit);
            break;
        }
        case Message::DownloadUseWifi: {
            const auto* size = Param<std::int64_t>(*msg, 0);
            // This text is shown only with a size, so a message without one opens no dialog.
            if (size && box) box->SetTwoButtonInfo(title, Format(T(720064), MegabytesText(*size)), acceptMobileData, quit);
            break;
        }
        case Message::DownloadFailed:
            // The callback outlives this call, so it takes its own copy of retryPatch and a
            // reference to the box, tested before hiding it.
            if (box) box->SetOneButtonInfo(title, T(720053), [retryPatch, b = engine::Ref<ConfirmBox>(box)] {
                retryPatch();
                if (b) b->Hide();
            });
            break;
        case Message::ZipError:
            if (box)
                box->SetTwoButtonInfo(title, T(720054) + " " + ParamText(*msg, 1) + " " + ParamText(*msg, 2),
                                      retryPatch, quit);
            break;
        case Message::UnzipFailed:
            if (box)
                box->SetTwoButtonInfo(title, T(720055) + ParamText(*msg, 0) + ", " + ParamText(*msg, 1), retryPatch,
                                      quit);
            break;
        case Message::Finish:
            if (progress) progress->GetSceneObject()->SetActive(false);
            break;
        case Message::UpdateClient:
            if (box)
                box->SetTwoButtonInfo(title, T(720061), [] {
                    // Parsed when the button is pressed, so it uses the version information of
                    // that moment. With none stored, broken JSON or no text under "updateurl", the
                    // press opens nothing.
                    const auto info = nlohmann::json::parse(VersionInfo::onlineVersionInfo.value_or("{}"), nullptr, false);
                    if (info.is_object() && info.contains("updateurl") && info["updateurl"].is_string())
                        PlatformUtilsSharp::OpenUrl(info["updateurl"].get<std::string>());
                }, quit);
            break;
        default: break;
    }
}
