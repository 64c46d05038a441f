#pragma once
// Kind name -> factory and field setters for the state behaviours that
// animators in object templates may carry ("behaviours": [{"type": ...,
// "fields": {...}}] on a state). The engine adds none; the shell adds its own.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/FactoryTable.h"
#include "engine/core/StateMachineBehaviour.h"

namespace engine {

// Throws std::invalid_argument with the reason when the value does not fit.
using StateBehaviourFieldSetter = std::function<void(StateMachineBehaviour&, const nlohmann::json&)>;

class StateMachineBehaviourRegistry : public FactoryTable<StateMachineBehaviour, StateBehaviourFieldSetter> {
public:
    using FieldSetter = StateBehaviourFieldSetter;
    using Kind = Entry;

    // Makes `kindName` and sets `fields` (a JSON object or null). Throws
    // std::invalid_argument naming the kind or field at fault.
    std::unique_ptr<StateMachineBehaviour> Create(std::string_view kindName, const nlohmann::json& fields) const;
};

}  // namespace engine
