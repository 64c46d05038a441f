#pragma once
// Per-world access to what the platform classes call: the engine's Java bridge
// and whether the player runs as Android. On desktop the bridge is a
// DesktopJavaBridge with no classes defined, so every Java call raises the
// JavaException a device without that class would raise; tests and the
// player replace it with a programmed one.
#include <memory>
#include <string>

#include "engine/platform/JavaBridge.h"

namespace engine {
class World;
}

class PlatformServices {
public:
    explicit PlatformServices(engine::World& world);

    // The running world's services (Facade::GetWorld()); throws
    // std::logic_error when no world is running.
    static PlatformServices& Current();
    static PlatformServices& Of(engine::World& world);

    engine::JavaBridge& Java() { return *java_; }
    void SetJava(std::shared_ptr<engine::JavaBridge> bridge);

    // The engine's platform name is "Android" (Java calls are made only there).
    bool IsAndroid() const;
    bool IsIPhone() const;

private:
    engine::World& world_;
    std::shared_ptr<engine::JavaBridge> java_;
};
