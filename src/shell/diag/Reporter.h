#pragma once
// The in-game log viewer for development: keeps the last log entries (any
// thread may log; the viewer reads them on the main thread) and has a Lua
// input line whose submissions go, as the message "OnDoLua", to the
// components on its own scene object.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"

namespace engine {
class SceneObject;
class World;
}  // namespace engine

class Reporter : public engine::Behaviour {
public:
    static constexpr std::size_t DefaultCapacity = 500;

    std::string_view TypeName() const override { return "Reporter"; }

    // Makes an instance of the built-in template "Reporter": a scene object
    // of that name carrying the viewer, kept across scene loads.
    static engine::SceneObject* Open(engine::World& world);

    void OnCreate() override;
    void OnDestroy() override;
    void OnGui() override;

    // The newest entries last.
    std::vector<engine::LogMessage> Entries() const;
    void SetCapacity(std::size_t capacity);
    void ClearEntries();

    // Sends the input line as the message "OnDoLua" to the components on this
    // object; returns how many took it.
    int SubmitLuaInput(const std::string& code);

    bool visible = true;

private:
    void Add(const engine::LogMessage& m);

    mutable std::mutex mutex_;
    std::deque<engine::LogMessage> entries_;
    std::size_t capacity_ = DefaultCapacity;
    int listener_ = -1;
};
