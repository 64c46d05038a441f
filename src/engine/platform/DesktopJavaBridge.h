#pragma once
// A Java bridge with no Java behind it: tests and the desktop player define
// fake classes (static methods and fields as lambdas, instance methods per
// class), create fake objects, make a member throw, and read back every call
// that was made with its arguments.
//
//   DesktopJavaBridge java;
//   java.DefineStaticMethod("com.example.Helper", "isReady",
//                           [](auto args) { return JavaValue(args[0].AsInt() > 2); });
//   java.CallStatic<bool>("com.example.Helper", "isReady", 3);   // true
//
// Unknown classes, members and result types that do not match what the
// caller asked for raise the JavaException a device would raise.
// Safe to use from several threads; bodies run without the lock held.
#include <map>
#include <mutex>
#include <vector>

#include "engine/platform/JavaBridge.h"

namespace engine {

class DesktopJavaBridge final : public JavaBridge {
public:
    using StaticMethod = std::function<JavaValue(std::span<const JavaValue> args)>;
    using Method = std::function<JavaValue(const JavaObject& self, std::span<const JavaValue> args)>;

    struct CallRecord {
        std::string className;
        std::string member;
        JavaObject target;  // null for static members
        std::vector<JavaValue> args;
        bool isField = false;

        bool IsStatic() const { return target.IsNull(); }
        std::string ToString() const;  // com.example.Foo.bar(1, "x")
    };

    // --- programming the fake side ----------------------------------------------
    void DefineStaticMethod(std::string className, std::string method, StaticMethod body);
    void DefineStaticField(std::string className, std::string field, JavaValue value);
    // An instance method of every object of `className`.
    void DefineMethod(std::string className, std::string method, Method body);
    // Makes `className.member` (static or instance method) throw from now on.
    void Throw(std::string className, std::string member, std::string exceptionClass, std::string message);
    // A fake instance; its fields start empty.
    JavaObject NewObject(std::string className);
    void SetField(const JavaObject& object, std::string field, JavaValue value);

    // --- what was called --------------------------------------------------------
    std::vector<CallRecord> Calls() const;
    std::vector<CallRecord> CallsTo(std::string_view className, std::string_view member) const;
    void ClearCalls();

    // --- JavaBridge ---------------------------------------------------------------
    JavaValue CallStaticMethod(std::string_view className, std::string_view method, JavaType returns,
                               std::span<const JavaValue> args) override;
    JavaValue GetStaticField(std::string_view className, std::string_view field, JavaType type) override;
    JavaValue CallMethod(const JavaObject& target, std::string_view method, JavaType returns,
                         std::span<const JavaValue> args) override;
    JavaValue GetField(const JavaObject& target, std::string_view field, JavaType type) override;
    JavaObject CreateProxy(std::string_view interfaceName, ProxyHandler handler) override;

private:
    struct ClassDef {
        std::map<std::string, StaticMethod, std::less<>> statics;
        std::map<std::string, JavaValue, std::less<>> fields;
        std::map<std::string, Method, std::less<>> methods;
    };
    struct Thrown {
        std::string exceptionClass;
        std::string message;
    };

    void Record(std::string_view className, std::string_view member, const JavaObject& target,
                std::span<const JavaValue> args, bool isField);
    const Thrown* FindThrown(std::string_view className, std::string_view member) const;
    static JavaValue CheckResult(JavaValue result, JavaType wanted, std::string_view className,
                                 std::string_view member);

    mutable std::mutex mutex_;
    std::map<std::string, ClassDef, std::less<>> classes_;
    std::map<std::string, Thrown, std::less<>> thrown_;  // key: class + '.' + member
    std::vector<CallRecord> calls_;
};

}  // namespace engine
