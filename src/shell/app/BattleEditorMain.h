#pragma once
// The battle editor's entry component: log viewer, the managers, then
// "ProcBattleEditor"; no platform services, no hot update.
#include <string_view>

#include "engine/core/Behaviour.h"

class BattleEditorMain : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "BattleEditorMain"; }
    void OnStart() override;
};
