#pragma once
// The Java bridge over JNI, on a JVM embedded in this process (on desktop:
// OpenJDK's libjvm, loaded at run time). Members are found by name through
// reflection, the overload whose parameters accept the boxed arguments, and
// the declared result type must fit the member's; Java exceptions arrive as
// JavaException with the Java class name and message. Any thread: a thread is
// attached to the JVM on its first call.
//
//   auto java = JniJavaBridge::Start("build/java/device");
//   java->CallStatic<bool>("com.game.framework.GPlusHelper", "hasLogined");
//
// Java sends messages with com.cellars.engine.NativeBridge.sendMessage(
// objectName, method, argument), queued for DeliverMessages like any bridge's.
//
// A process has one JVM, made by the first Start and kept to the end (a JVM
// cannot be made twice in one process); Start again with the same class path
// gives the same bridge.
#include <memory>
#include <string>

#include "engine/platform/JavaBridge.h"

namespace engine {

class JniJavaBridge final : public JavaBridge {
public:
    // Whether this build has the JNI bridge (a JDK was found when it was configured).
    static bool Available();
    // The process's JVM with `classPath` (':'-separated). Throws
    // std::runtime_error when the build has no JNI bridge, libjvm cannot be
    // loaded (JAVA_HOME, else the JDK found at build time) or the JVM already
    // runs with another class path.
    static std::shared_ptr<JniJavaBridge> Start(const std::string& classPath);

    JavaValue CallStaticMethod(std::string_view className, std::string_view method, JavaType returns,
                               std::span<const JavaValue> args) override;
    JavaValue GetStaticField(std::string_view className, std::string_view field, JavaType type) override;
    JavaValue CallMethod(const JavaObject& target, std::string_view method, JavaType returns,
                         std::span<const JavaValue> args) override;
    JavaValue GetField(const JavaObject& target, std::string_view field, JavaType type) override;
    JavaObject CreateProxy(std::string_view interfaceName, ProxyHandler handler) override;

    struct Impl;
    explicit JniJavaBridge(std::unique_ptr<Impl> impl);
    ~JniJavaBridge() override;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
