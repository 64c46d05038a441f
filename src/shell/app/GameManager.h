#pragma once
// Owns the procedure controller, offers the procedure request to host code and
// scripts, feeds the frame-rate statistics and forwards the application's
// focus, pause and quit notifications to the scripts.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/Ctrl.h"
#include "shell/app/Manager.h"

class GameManager : public Manager {
public:
    std::string_view TypeName() const override { return "GameManager"; }

    // Requests `stateName`; `loadSceneNames` load first (the first replacing
    // the open scenes), `additionalParams` go to its onBegin. It begins next frame.
    void ChangeState(const std::string& stateName,
                     const std::optional<std::vector<std::string>>& loadSceneNames = std::nullopt,
                     ProcParams additionalParams = {});
    // The current procedure, or null between a request and its frame.
    std::shared_ptr<Proc> CurrentState() const;
    // Throws NullReferenceError when no procedure is current.
    std::string CurrentStateName() const;

    Ctrl& Controller() { return *mCtrl; }

    void OnCreate() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationPause(bool pause) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Ctrl> mCtrl;
};
