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
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

    // Any thread (a Java callback's): runs `work` on the main thread at the
    // start of the next frame, before the Java messages.
    void PostToMainThread(std::function<void()> work);
    // The same as a callable that outlives this world (the JVM's proxies may
    // call after it has gone): work posted then is dropped.
    using Poster = std::function<void(std::function<void()>)>;
    Poster MainThreadPoster();

    // The engine's platform name is "Android" (Java calls are made only there).
    bool IsAndroid() const;
    bool IsIPhone() const;

private:
    void Deliver(const std::string& objectName, const std::string& method, const std::string& argument);

    void RunPosted();

    engine::World& world_;
    int hook_ = 0;
    struct Posted {
        std::mutex mutex;  // guards work
        std::vector<std::function<void()>> work;
    };
    std::shared_ptr<Posted> posted_ = std::make_shared<Posted>();
    std::shared_ptr<engine::JavaBridge> java_;
};
