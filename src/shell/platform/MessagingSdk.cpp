/*
 * Answers dependency checks and messaging operations with tasks that end after a set number of
 * frames, and passes raised tokens and messages on to the handlers. An outcome set from code wins
 * over the settings, and the settings win over the built-in defaults. Events from other threads
 * are queued under a mutex and drained by a hook at the start of a frame.
 */
#include "shell/platform/MessagingSdk.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/app/Facade.h"

MessagingSdk::MessagingSdk(engine::World& world) : world_(world) {
    hook_ = world_.AddFrameHook(engine::FramePhase::BeginFrame, [this] { DeliverRaised(); });
}

// The hook's lambda captures this, so it has to be gone before the object is; the world must
// therefore still exist here.
MessagingSdk::~MessagingSdk() { world_.RemoveFrameHook(hook_); }

MessagingSdk& MessagingSdk::Of(engine::World& world) { return world.Service<MessagingSdk>(); }

void MessagingSdk::RaiseToken(const std::string& token) {
    if (engine::Log::IsMainThread()) {
        if (tokenReceived) tokenReceived(token);
        return;
    }
    std::lock_guard lock(raisedMutex_);
    // The handler is looked up at delivery, not when the event is raised: one replaced in between
    // gets the event, and one removed drops it.
    raised_.push_back([this, token] {
        if (tokenReceived) tokenReceived(token);
    });
}

void MessagingSdk::RaiseMessage(const Message& message) {
    if (engine::Log::IsMainThread()) {
        if (messageReceived) messageReceived(message);
        return;
    }
    std::lock_guard lock(raisedMutex_);
    raised_.push_back([this, message] {
        if (messageReceived) messageReceived(message);
    });
}

void MessagingSdk::DeliverRaised() {
    std::vector<std::function<void()>> batch;
    {
        // The queue is only swapped out under the lock and the handlers run after its release.
        // Other threads can raise events meanwhile; those land in the emptied queue and wait for
        // the next frame.
        std::lock_guard lock(raisedMutex_);
        batch.swap(raised_);
    }
    for (auto& deliver : batch) deliver();
}

MessagingSdk& MessagingSdk::Current() {
    engine::World* world = Facade::GetWorld();
    if (!world) throw std::logic_error("push messaging needs a running world");
    return Of(*world);
}

MessagingSdk::Outcome MessagingSdk::CurrentOutcome() const {
    if (override_) return *override_;
    Outcome out;
    if (!engine::Environment::HasCurrent()) return out;
    const engine::Settings& settings = engine::Environment::Current().GetSettings();
    // Read before the mode, so the frame count also applies to the early return for "available".
    out.frames = static_cast<int>(settings.GetInt("messagingDependencyFrames", 1));
    std::string mode = settings.GetString("messagingDependencies", "available");
    if (mode == "available") return out;
    if (mode == "throw") {
        out.throws = true;
    } else if (mode == "unavailable") {
        out.status = DependencyStatus::UnavailableOther;
    } else if (!ParseDependencyStatus(mode, out.status)) {
        engine::Log::Warning("setting messagingDependencies: unknown value \"" + mode + "\"; taken as available");
    }
    return out;
}

std::shared_ptr<DependencyCheckTask> MessagingSdk::CheckAndFixDependenciesAsync() {
    Outcome o = CurrentOutcome();
    if (o.throws) throw std::runtime_error("the messaging dependency check could not start");
    return std::make_shared<DependencyCheckTask>(world_, o.frames, o.status);
}

std::shared_ptr<MessagingTask> MessagingSdk::StartTask(const std::string& operation) {
    TaskOutcome o;
    // An override replaces the whole outcome, frames and errors included, so no setting is read
    // for that operation.
    if (auto it = taskOverrides_.find(operation); it != taskOverrides_.end()) {
        o = it->second;
    } else if (engine::Environment::HasCurrent()) {
        const engine::Settings& settings = engine::Environment::Current().GetSettings();
        o.frames = static_cast<int>(settings.GetInt("messagingTaskFrames", 1));
        const std::string mode = settings.GetString("messaging." + operation, "completed");
        if (mode == "canceled") {
            o.state = MessagingTask::State::Canceled;
        } else if (mode == "faulted" || mode.starts_with("faulted:")) {
            o.state = MessagingTask::State::Faulted;
            MessagingTask::Error error{operation + " failed on this device", std::nullopt};
            // The prefix "faulted:" is 8 characters long: "faulted:Unavailable" gives the code
            // "Unavailable", while "faulted" and a bare "faulted:" leave the code unset.
            if (mode.size() > 8) error.messagingErrorCode = mode.substr(8);
            o.errors.push_back(std::move(error));
        } else if (mode != "completed") {
            engine::Log::Warning("setting messaging." + operation + ": unknown value \"" + mode + "\"; taken as completed");
        }
    }
    return std::make_shared<MessagingTask>(world_, o.frames, o.state, std::move(o.errors));
}
