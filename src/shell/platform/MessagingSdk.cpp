#include "shell/platform/MessagingSdk.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/app/Facade.h"

MessagingSdk& MessagingSdk::Of(engine::World& world) { return world.Service<MessagingSdk>(); }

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
