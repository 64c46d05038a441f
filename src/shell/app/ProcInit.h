#pragma once
// The procedure that starts the game's scripts once the hot update is done.
#include "engine/core/Routine.h"
#include "shell/app/Proc.h"

class ProcInit : public Proc {
public:
    ProcInit() : Proc("ProcInit") {}
    void onBegin(const ProcParams& additionalParams) override;
    void process() override {}
    void fixedUpdate() override {}
    void onEnd() override;

private:
    static engine::Routine<> DoBegin();
};
