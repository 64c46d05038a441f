#pragma once
// The bridge to the application's Java side: classes and members are named as
// text, arguments and results are boxed JavaValues, and a Java exception
// arrives as a JavaException. On a device this sits on JNI; on desktop the
// programmable DesktopJavaBridge stands in for it.
//
// Java talks back through SendMessage(objectName, method, argument), which
// may be called on any thread; the messages are queued and handed to the
// engine's message handler on the main thread by DeliverMessages, once per
// frame.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/platform/JavaException.h"
#include "engine/platform/JavaValue.h"

namespace engine {

class JavaBridge {
public:
    // Answers a call made on a proxy: the method name and its arguments.
    using ProxyHandler = std::function<JavaValue(std::string_view method, std::span<const JavaValue> args)>;
    using MessageHandler =
        std::function<void(const std::string& objectName, const std::string& method, const std::string& argument)>;

    virtual ~JavaBridge() = default;

    // --- calls into Java (the declared result type picks the JNI call) ------
    virtual JavaValue CallStaticMethod(std::string_view className, std::string_view method, JavaType returns,
                                       std::span<const JavaValue> args) = 0;
    virtual JavaValue GetStaticField(std::string_view className, std::string_view field, JavaType type) = 0;
    virtual JavaValue CallMethod(const JavaObject& target, std::string_view method, JavaType returns,
                                 std::span<const JavaValue> args) = 0;
    virtual JavaValue GetField(const JavaObject& target, std::string_view field, JavaType type) = 0;
    // A Java object implementing `interfaceName` whose methods run `handler`
    // (on whatever Java thread calls them).
    virtual JavaObject CreateProxy(std::string_view interfaceName, ProxyHandler handler) = 0;

    // Typed forms: bridge.CallStatic<bool>("com.example.Util", "isReady", 3, "x").
    // R is void, bool, std::int32_t, std::int64_t, float, double, std::string,
    // JavaByteArray, JavaObject or JavaValue (any result, unchecked).
    template <class R = void, class... A>
    R CallStatic(std::string_view className, std::string_view method, A&&... args) {
        const JavaValue boxed[] = {JavaValue(std::forward<A>(args))..., JavaValue()};
        return Unbox<R>(CallStaticMethod(className, method, TypeOf<R>(), std::span(boxed, sizeof...(A))));
    }
    template <class R = void, class... A>
    R Call(const JavaObject& target, std::string_view method, A&&... args) {
        const JavaValue boxed[] = {JavaValue(std::forward<A>(args))..., JavaValue()};
        return Unbox<R>(CallMethod(target, method, TypeOf<R>(), std::span(boxed, sizeof...(A))));
    }
    template <class R>
    R GetStatic(std::string_view className, std::string_view field) {
        return Unbox<R>(GetStaticField(className, field, TypeOf<R>()));
    }
    template <class R>
    R Get(const JavaObject& target, std::string_view field) {
        return Unbox<R>(GetField(target, field, TypeOf<R>()));
    }

    // --- messages from Java ---------------------------------------------------
    // Any thread. The argument may carry a login token: it is never logged.
    void SendMessage(std::string objectName, std::string method, std::string argument);
    // Main thread: the engine's receiver of messages by object name.
    void SetMessageHandler(MessageHandler handler);
    // Main thread, once per frame: hands every queued message to the handler
    // in arrival order. Messages sent meanwhile wait for the next call. A
    // handler that throws is logged and the next message is delivered.
    // Returns the number of messages handled.
    std::size_t DeliverMessages();
    std::size_t PendingMessages() const;

private:
    template <class R>
    static constexpr JavaType TypeOf() {
        if constexpr (std::is_void_v<R>) return JavaType::Void;
        else if constexpr (std::is_same_v<R, bool>) return JavaType::Bool;
        else if constexpr (std::is_same_v<R, std::int32_t>) return JavaType::Int;
        else if constexpr (std::is_same_v<R, std::int64_t>) return JavaType::Long;
        else if constexpr (std::is_same_v<R, float>) return JavaType::Float;
        else if constexpr (std::is_same_v<R, double>) return JavaType::Double;
        else if constexpr (std::is_same_v<R, std::string>) return JavaType::String;
        else if constexpr (std::is_same_v<R, JavaByteArray>) return JavaType::ByteArray;
        else if constexpr (std::is_same_v<R, JavaObject> || std::is_same_v<R, JavaValue>) return JavaType::Object;
        else static_assert(sizeof(R) == 0, "not a type the Java bridge carries");
    }
    template <class R>
    static R Unbox(const JavaValue& v) {
        if constexpr (std::is_void_v<R>) return;
        else if constexpr (std::is_same_v<R, bool>) return v.AsBool();
        else if constexpr (std::is_same_v<R, std::int32_t>) return v.AsInt();
        else if constexpr (std::is_same_v<R, std::int64_t>) return v.AsLong();
        else if constexpr (std::is_same_v<R, float>) return v.AsFloat();
        else if constexpr (std::is_same_v<R, double>) return v.AsDouble();
        else if constexpr (std::is_same_v<R, std::string>) return v.AsString();
        else if constexpr (std::is_same_v<R, JavaByteArray>) return v.AsByteArray();
        else if constexpr (std::is_same_v<R, JavaObject>) return v.AsObject();
        else return v;
    }

    struct Message {
        std::string objectName;
        std::string method;
        std::string argument;
    };
    mutable std::mutex mutex_;  // guards queue_ only
    std::deque<Message> queue_;
    MessageHandler handler_;  // main thread only
};

}  // namespace engine
