#pragma once
// Per-world access to what the platform classes call: the engine's Java bridge
// and whether the player runs as Android. On desktop the bridge is a
// DesktopJavaBridge with no classes defined, so every Java call raises the
// JavaException a device without that class would raise; tests and the
// player replace it with a programmed one (or the JNI bridge on a JVM).
//
// Messages Java sends to a scene object by name are delivered once per frame,
// on the main thread, at the start of the frame: each is sent, as a message
// with its one string argument, to the active object of that name.
#include <memory>
#include <string>

#include "engine/platform/JavaBridge.h"

namespace engine {
class World;
}

class PlatformServices {
public:
    explicit PlatformServices(engine::World& world);
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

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
    void Deliver(const std::string& objectName, const std::string& method, const std::string& argument);

    engine::World& world_;
    int hook_ = 0;
    std::shared_ptr<engine::JavaBridge> java_;
};
