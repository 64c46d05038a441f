/*
 * Collects log messages through a listener that lives as long as the component, in a bounded queue
 * guarded by one mutex.
 */
#include "shell/diag/Reporter.h"

#include "engine/core/Messages.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

engine::SceneObject* Reporter::Open(engine::World& world) {
    engine::SceneObject* obj = world.CreateSceneObject("Reporter");
    world.MarkPersistent(obj);
    obj->AddComponent<Reporter>();
    return obj;
}

void Reporter::OnCreate() {
    // The listener captures this, so OnDestroy has to remove it before the object goes away.
    listener_ = engine::Log::AddListener([this](const engine::LogMessage& m) { Add(m); });
}

void Reporter::OnDestroy() {
    if (listener_ >= 0) engine::Log::RemoveListener(listener_);
    listener_ = -1;
}

void Reporter::OnGui() {}

void Reporter::Add(const engine::LogMessage& m) {
    std::lock_guard lock(mutex_);
    entries_.push_back(m);
    while (entries_.size() > capacity_) entries_.pop_front();
}

std::vector<engine::LogMessage> Reporter::Entries() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can walk it unlocked while other threads log.
    return {entries_.begin(), entries_.end()};
}

void Reporter::SetCapacity(std::size_t capacity) {
    std::lock_guard lock(mutex_);
    // Zero is raised to 1, so the newest entry is always kept; a smaller capacity drops the oldest
    // at once.
    capacity_ = capacity == 0 ? 1 : capacity;
    while (entries_.size() > capacity_) entries_.pop_front();
}

void Reporter::ClearEntries() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

int Reporter::SubmitLuaInput(const std::string& code) {
    return engine::Messages::Send(*GetSceneObject(), "OnDoLua", code);
}
