#pragma once
// The battle editor's only built-in procedure: starts its scripts.
#include "engine/core/Routine.h"
#include "shell/app/Proc.h"

class ProcBattleEditor : public Proc {
public:
    ProcBattleEditor() : Proc("ProcBattleEditor") {}
    void onBegin(const ProcParams& additionalParams) override;
    void process() override {}
    void fixedUpdate() override {}
    void onEnd() override {}

private:
    static engine::Routine<> DoBegin();
};
