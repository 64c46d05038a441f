#pragma once
#include <string_view>

#include "shell/app/Base.h"

// Every long-lived service: a component on the "GameManager" scene object,
// registered under a fixed name (ManagerName). Its first-frame and per-frame
// hooks are the engine's OnStart and OnFrame; both do nothing here.
class Manager : public Base {
public:
    std::string_view TypeName() const override { return "Manager"; }
    void OnStart() override {}
    void OnFrame() override {}
};
