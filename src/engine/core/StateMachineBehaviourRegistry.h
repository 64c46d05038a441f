#pragma once
// Kind name -> factory and field setters for the state behaviours that
// animators in object templates may carry ("behaviours": [{"type": ...,
// "fields": {...}}] on a state). The engine adds none; the shell adds its own.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/StateMachineBehaviour.h"

namespace engine {

class StateMachineBehaviourRegistry {
public:
    using Factory = std::function<std::unique_ptr<StateMachineBehaviour>()>;
    // Throws std::invalid_argument with the reason when the value does not fit.
    using FieldSetter = std::function<void(StateMachineBehaviour&, const nlohmann::json&)>;

    struct Kind {
        std::string name;
        Factory create;
        std::map<std::string, FieldSetter, std::less<>> fields;
    };

    // Registers (or replaces) a kind; returns it so fields can be added.
    Kind& Register(std::string name, Factory create);
    template <class T>
    Kind& Register(std::string name) {
        return Register(std::move(name), [] { return std::unique_ptr<StateMachineBehaviour>(std::make_unique<T>()); });
    }

    const Kind* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

    // Makes `kindName` and sets `fields` (a JSON object or null). Throws
    // std::invalid_argument naming the kind or field at fault.
    std::unique_ptr<StateMachineBehaviour> Create(std::string_view kindName, const nlohmann::json& fields) const;

private:
    std::map<std::string, Kind, std::less<>> kinds_;
};

}  // namespace engine
