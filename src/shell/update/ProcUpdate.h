#pragma once
// The patch step: destroys the Lua state, downloads and applies the patches.
#include "shell/app/Proc.h"

class ProcUpdate : public Proc {
public:
    ProcUpdate() : Proc("ProcUpdate") {}
    void onBegin(const ProcParams&) override {}
    void process() override {}
    void fixedUpdate() override {}
    void onEnd() override {}
};
