#pragma once
// The first procedure of the game build: loading screen and version check.
#include "shell/app/Proc.h"

class ProcUpdateClient : public Proc {
public:
    ProcUpdateClient() : Proc("ProcUpdateClient") {}
    void onBegin(const ProcParams&) override {}
    void process() override {}
    void fixedUpdate() override {}
    void onEnd() override {}
};
