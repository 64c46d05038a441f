#pragma once
// The first procedure of the game build: shows the loading screen and runs
// the version check; when the application is current it moves on to
// "ProcUpdate" with the scene "login". Otherwise the screen's dialog stays.
#include "engine/core/Routine.h"
#include "shell/app/Proc.h"

class ProcUpdateClient : public Proc {
public:
    static constexpr const char* kLoadingTemplate = "Res/Internal/Prefab/ui/Login/Loading.prefab";
    // The running procedure; null when it is not current.
    static inline ProcUpdateClient* Instance = nullptr;

    ProcUpdateClient() : Proc("ProcUpdateClient") {}
    void onBegin(const ProcParams& additionalParams) override;
    void process() override {}
    void fixedUpdate() override {}
    void onEnd() override { Instance = nullptr; }

    void UpdateClient();
    // The dialog's retry: a new check with a new request.
    void RetryCheck();
    engine::Routine<> DoUpdateClient();

private:
    void ShowLoadingScreen();
};
