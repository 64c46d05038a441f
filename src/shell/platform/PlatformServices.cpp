/*
 * Ties one world to a Java bridge and to work posted from other threads. A BeginFrame hook first
 * runs the posted work, then lets the bridge deliver its messages, which Deliver sends on to scene
 * objects by name. Posted work waits in a mutex-guarded queue held by shared pointer, so a poster
 * can outlive the world that made it.
 */
#include "shell/platform/PlatformServices.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "engine/core/World.h"
#include "engine/platform/DesktopJavaBridge.h"
#include "shell/app/Facade.h"

PlatformServices::PlatformServices(engine::World& world)
    : world_(world), java_(std::make_shared<engine::DesktopJavaBridge>()) {
    // The bridge is already in java_, so this call only installs the message handler.
    SetJava(java_);
    hook_ = world_.AddFrameHook(engine::FramePhase::BeginFrame, [this] {
        RunPosted();
        java_->DeliverMessages();
    });
}

PlatformServices::~PlatformServices() {
    world_.RemoveFrameHook(hook_);
    // A bridge may outlive this world (the JVM's lives as long as the process).
    java_->SetMessageHandler(nullptr);
}

void PlatformServices::PostToMainThread(std::function<void()> work) { MainThreadPoster()(std::move(work)); }

PlatformServices::Poster PlatformServices::MainThreadPoster() {
    // The callable holds the shared queue and not this, so a late call from another thread still
    // locks a live mutex.
    return [posted = posted_](std::function<void()> work) {
        std::lock_guard lock(posted->mutex);
        posted->work.push_back(std::move(work));
    };
}

void PlatformServices::RunPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(posted_->mutex);
        // Swapping the queue out lets the callbacks run unlocked: one that posts again does not
        // deadlock, and its work waits for the next frame.
        batch.swap(posted_->work);
    }
    for (auto& work : batch) {
        // A std::exception from one callback is logged and the rest of the batch still runs.
        try {
            work();
        } catch (const std::exception& e) {
            engine::Log::Exception(std::string("platform callback failed: ") + e.what());
        }
    }
}

void PlatformServices::Deliver(const std::string& objectName, const std::string& method, const std::string& argument) {
    engine::SceneObject* target = world_.Find(objectName);
    // The argument may carry a sign-in token: it is never logged.
    if (!target) {
        engine::Log::Warning("Java message " + method + " for \"" + objectName + "\": no such active object");
        return;
    }
    engine::Messages::Send(*target, method, argument, true);
}

PlatformServices& PlatformServices::Of(engine::World& world) { return world.Service<PlatformServices>(); }

PlatformServices& PlatformServices::Current() {
    engine::World* world = Facade::GetWorld();
    if (!world) throw std::logic_error("platform services used with no running world");
    return Of(*world);
}

void PlatformServices::SetJava(std::shared_ptr<engine::JavaBridge> bridge) {
    if (!bridge) return;
    // The old bridge may live on elsewhere, and its handler captures this, so it is cleared before
    // the switch. Null was refused above, which keeps java_ non-null for Java() and the frame
    // hook.
    if (bridge != java_) java_->SetMessageHandler(nullptr);
    java_ = std::move(bridge);
    java_->SetMessageHandler([this](const std::string& objectName, const std::string& method, const std::string& argument) {
        Deliver(objectName, method, argument);
    });
}

bool PlatformServices::IsAndroid() const { return world_.GetApplication().PlatformName() == "Android"; }
bool PlatformServices::IsIPhone() const { return world_.GetApplication().PlatformName() == "IPhonePlayer"; }
