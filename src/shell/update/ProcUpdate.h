#pragma once
// The patch step: destroys any Lua state, downloads and applies the patches,
// then hands over to "ProcInit". On failure the screen's dialog stays and
// its retry calls StartUpdate.
#include "engine/core/Routine.h"
#include "shell/app/Proc.h"

class ProcUpdate : public Proc {
public:
    // The running procedure; null when it is not current.
    static inline ProcUpdate* Instance = nullptr;

    ProcUpdate() : Proc("ProcUpdate") {}
    void onBegin(const ProcParams& additionalParams) override;
    void process() override {}
    void fixedUpdate() override {}
    void onEnd() override { Instance = nullptr; }

    void StartUpdate();
    engine::Routine<> DoStartUpdate();
};
