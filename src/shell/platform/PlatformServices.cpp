#include "shell/platform/PlatformServices.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/platform/DesktopJavaBridge.h"
#include "shell/app/Facade.h"

PlatformServices::PlatformServices(engine::World& world)
    : world_(world), java_(std::make_shared<engine::DesktopJavaBridge>()) {}

PlatformServices& PlatformServices::Of(engine::World& world) { return world.Service<PlatformServices>(); }

PlatformServices& PlatformServices::Current() {
    engine::World* world = Facade::GetWorld();
    if (!world) throw std::logic_error("platform services used with no running world");
    return Of(*world);
}

void PlatformServices::SetJava(std::shared_ptr<engine::JavaBridge> bridge) {
    if (bridge) java_ = std::move(bridge);
}

bool PlatformServices::IsAndroid() const { return world_.GetApplication().PlatformName() == "Android"; }
bool PlatformServices::IsIPhone() const { return world_.GetApplication().PlatformName() == "IPhonePlayer"; }
