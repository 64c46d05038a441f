#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/platform/DesktopJavaBridge.h"
#include "testkit/LogCapture.h"

namespace {

using engine::DesktopJavaBridge;
using engine::JavaByteArray;
using engine::JavaException;
using engine::JavaObject;
using engine::JavaValue;
using Args = std::span<const JavaValue>;

constexpr const char* kPlayer = "com.example.engine.PlayerActivity";

// Plays a device's package asset store: activity -> asset manager -> open(path)
// gives an input stream, or throws FileNotFoundException.
class FakeAssets {
public:
    // The callbacks keep a reference to the bridge, so it must outlive the calls made through it.
    explicit FakeAssets(DesktopJavaBridge& java) {
        activity = java.NewObject("android.app.Activity");
        java.DefineStaticField(kPlayer, "currentActivity", activity);
        java.DefineMethod("android.app.Activity", "getAssets",
                          [&java](const JavaObject&, Args) { return JavaValue(java.NewObject("AssetManager")); });
        // Methods belong to a class name, so each object made with NewObject("AssetManager")
        // answers to this one.
        java.DefineMethod("AssetManager", "open", [&java, this](const JavaObject&, Args args) {
            auto path = args[0].AsString();
            if (path != "data/a.txt") throw JavaException("java.io.FileNotFoundException", path);
            auto stream = java.NewObject("java.io.InputStream");
            // The content is stored on the stream object itself, where available and read pick it
            // up through self.
            java.SetField(stream, "content", std::string("hello"));
            return JavaValue(stream);
        });
        java.DefineMethod("java.io.InputStream", "available",
                          [&java](const JavaObject& self, Args) {
                              return JavaValue(static_cast<int>(java.Get<std::string>(self, "content").size()));
                          });
        java.DefineMethod("java.io.InputStream", "read", [&java](const JavaObject& self, Args args) {
            auto content = java.Get<std::string>(self, "content");
            // The array is a shared handle, so bytes copied in here are visible in the caller's
            // buffer.
            JavaByteArray into = args[0].AsByteArray();
            // Copies no more than the smaller of content and buffer, and returns that count to the
            // caller.
            auto n = std::min(content.size(), into->size());
            std::copy_n(content.begin(), n, into->begin());
            return JavaValue(static_cast<int>(n));
        });
        java.DefineMethod("java.io.InputStream", "close", [](const JavaObject&, Args) { return JavaValue(); });
    }
    JavaObject activity;
};

// Walks the chain an Android asset read takes and turns a Java exception into nullopt. For
// "hello", available gives 5, the buffer gets 5 bytes, and read returns 5, which is the length of
// the result.
std::optional<std::string> ReadAsset(engine::JavaBridge& java, const std::string& path) {
    try {
        auto activity = java.GetStatic<JavaObject>(kPlayer, "currentActivity");
        auto assets = java.Call<JavaObject>(activity, "getAssets");
        auto stream = java.Call<JavaObject>(assets, "open", path);
        auto size = java.Call<int>(stream, "available");
        auto buffer = engine::NewJavaByteArray(static_cast<std::size_t>(size));
        int n = java.Call<int>(stream, "read", buffer);
        java.Call(stream, "close");
        return std::string(buffer->begin(), buffer->begin() + n);
    } catch (const JavaException&) {
        return std::nullopt;
    }
}

TEST(DesktopJavaBridge, CallsStaticMethodsAndRecordsTheirArguments) {
    DesktopJavaBridge java;
    // An empty JavaValue stands for void, which is what CallStatic without a result type expects.
    java.DefineStaticMethod("com.example.NotificationService", "createNotification",
                            [](Args) { return JavaValue(); });
    // args[0] is the activity and args[1] the package name, in the order the caller passes them.
    java.DefineStaticMethod("com.example.PackageUtil", "checkPackageInstalled",
                            [](Args args) { return JavaValue(args[1].AsString() == "com.example.social"); });
    JavaObject activity = java.NewObject("android.app.Activity");

    java.CallStatic("com.example.NotificationService", "createNotification", "n1", 3600, "Come back!");
    EXPECT_TRUE(java.CallStatic<bool>("com.example.PackageUtil", "checkPackageInstalled", activity,
                                      "com.example.social"));
    EXPECT_FALSE(java.CallStatic<bool>("com.example.PackageUtil", "checkPackageInstalled", activity, "other"));

    auto calls = java.CallsTo("com.example.NotificationService", "createNotification");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].IsStatic());
    // Strings are quoted in the text form and numbers are not, so "3600" and 3600 can be told
    // apart.
    EXPECT_EQ(calls[0].ToString(), "com.example.NotificationService.createNotification(\"n1\", 3600, \"Come back!\")");
    EXPECT_EQ(java.Calls().size(), 3u);
    // An object argument is recorded as a reference to the same object, so it compares equal to
    // the one passed.
    EXPECT_EQ(java.CallsTo("com.example.PackageUtil", "checkPackageInstalled")[0].args[0], JavaValue(activity));
    java.ClearCalls();
    EXPECT_TRUE(java.Calls().empty());
}

TEST(DesktopJavaBridge, ObjectCallsFillTheCallersByteArray) {
    DesktopJavaBridge java;
    FakeAssets assets(java);
    EXPECT_EQ(ReadAsset(java, "data/a.txt"), "hello");
    EXPECT_EQ(ReadAsset(java, "data/missing.txt"), std::nullopt);
    auto opens = java.CallsTo("AssetManager", "open");
    // The call that threw FileNotFoundException is in the record as well, with the path it was
    // given.
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[1].args[0].AsString(), "data/missing.txt");
    EXPECT_FALSE(opens[1].IsStatic());
}

TEST(DesktopJavaBridge, FailuresSurfaceAsJavaExceptions) {
    DesktopJavaBridge java;
    java.DefineStaticMethod("com.example.Helper", "getAppVersion", [](Args) { return JavaValue("1.2"); });
    java.DefineStaticField("android.view.HapticFeedbackConstants", "VIRTUAL_KEY", 1);
    // Defines a method whose every call throws the given class and message.
    java.Throw("com.example.Helper", "quitGame", "java.lang.IllegalStateException", "no activity");

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* exceptionClass;
    } cases[] = {
        {"thrown", [&] { java.CallStatic("com.example.Helper", "quitGame"); }, "java.lang.IllegalStateException"},
        {"no class", [&] { java.CallStatic("com.example.Nope", "x"); }, "java.lang.ClassNotFoundException"},
        {"no method", [&] { java.CallStatic("com.example.Helper", "nope"); }, "java.lang.NoSuchMethodError"},
        {"wrong result type", [&] { java.CallStatic<int>("com.example.Helper", "getAppVersion"); },
         "java.lang.NoSuchMethodError"},
        {"void asked, value given", [&] { java.CallStatic("com.example.Helper", "getAppVersion"); },
         "java.lang.NoSuchMethodError"},
        {"no field", [&] { java.GetStatic<int>("android.view.HapticFeedbackConstants", "NOPE"); },
         "java.lang.NoSuchFieldError"},
        {"field type", [&] { java.GetStatic<std::string>("android.view.HapticFeedbackConstants", "VIRTUAL_KEY"); },
         "java.lang.NoSuchFieldError"},
        {"null target", [&] { java.Call(JavaObject{}, "x"); }, "java.lang.NullPointerException"},
        {"no instance method", [&] { java.Call(java.NewObject("Foo"), "bar"); }, "java.lang.NoSuchMethodError"},
    };
    for (auto& c : cases) {
        try {
            c.call();
            // Reached only when the call did not throw. It records a failure without stopping, so
            // the remaining cases still run.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const JavaException& e) {
            EXPECT_EQ(e.ClassName(), c.exceptionClass) << c.name << ": " << e.what();
        }
    }
    // The failed lookups above leave the definitions intact, and asking with the right types still
    // works.
    EXPECT_EQ(java.GetStatic<int>("android.view.HapticFeedbackConstants", "VIRTUAL_KEY"), 1);
    EXPECT_EQ(java.CallStatic<std::string>("com.example.Helper", "getAppVersion"), "1.2");
    try {
        java.CallStatic("com.example.Helper", "quitGame");
    } catch (const JavaException& e) {
        EXPECT_EQ(e.Message(), "no activity");
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: no activity");
    }
    // One call comes from the table and one from the block above.
    EXPECT_EQ(java.CallsTo("com.example.Helper", "quitGame").size(), 2u);  // failing calls are recorded too
}

TEST(DesktopJavaBridge, ProxiesReceiveJavaCallbacks) {
    DesktopJavaBridge java;
    JavaObject saved;
    java.DefineStaticMethod("com.example.ShareUtils", "Init", [&](Args args) {
        // Keeps the proxy as the Java class would. Init must run before SharePhoto, because
        // calling through an empty object throws NullPointerException.
        saved = args[1].AsObject();
        return JavaValue();
    });
    java.DefineStaticMethod("com.example.ShareUtils", "SharePhoto", [&](Args) {
        java.Call(saved, "callBack", 2, "");  // what the Java side does when the user cancels
        return JavaValue();
    });

    std::vector<std::pair<int, std::string>> results;
    // One callback serves all methods of the proxy, which is why it is handed the method name.
    auto proxy = java.CreateProxy("com.example.ShareUtils$CallBack", [&](std::string_view method, Args args) {
        EXPECT_EQ(method, "callBack");
        results.emplace_back(args[0].AsInt(), args[1].AsString());
        return JavaValue();
    });
    EXPECT_EQ(proxy.ClassName(), "com.example.ShareUtils$CallBack");
    java.CallStatic("com.example.ShareUtils", "Init", java.NewObject("android.app.Activity"), proxy);
    java.CallStatic("com.example.ShareUtils", "SharePhoto", "https://img.example/1.png", "title");
    // No delivery step is needed: the proxy ran inside the SharePhoto call, so its result is
    // already here.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (std::pair<int, std::string>(2, "")));
}

TEST(JavaBridgeMessages, AreQueuedAndDeliveredOnTheDeliveringThreadInOrder) {
    DesktopJavaBridge java;
    std::vector<std::string> seen;
    // Appending to seen needs no lock, because the handler runs only on the thread that calls
    // DeliverMessages.
    java.SetMessageHandler([&](const std::string& object, const std::string& method, const std::string& arg) {
        seen.push_back(object + "." + method + "(" + arg + ")");
        if (arg == "first") java.SendMessage("Obj", "Again", "later");  // waits for the next delivery
    });

    // Sent before the threads start, so it is certain to be first in the queue.
    java.SendMessage("Obj", "M", "first");
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&java, t] {
            for (int i = 0; i < 50; ++i) java.SendMessage("T" + std::to_string(t), "M", std::to_string(i));
        });
    }
    // After the joins all 200 thread messages are queued, which makes the count below exact.
    for (auto& s : senders) s.join();
    EXPECT_TRUE(seen.empty());  // nothing runs on the sending threads

    // One message from here and 4 times 50 from the threads make 201. The one the handler sends
    // meanwhile is not included, so a handler that keeps sending cannot hold a delivery open for
    // ever.
    EXPECT_EQ(java.DeliverMessages(), 201u);
    ASSERT_EQ(seen.size(), 201u);
    EXPECT_EQ(seen[0], "Obj.M(first)");
    for (int t = 0; t < 4; ++t) {  // each sender's messages keep their order
        // Messages of different senders may interleave in any way, so each sender is checked
        // alone, picking its entries by the start of the string.
        const std::string prefix = "T" + std::to_string(t) + ".";
        int next = 0;
        for (auto& s : seen) {
            if (s.rfind(prefix, 0) == 0) {
                EXPECT_EQ(s, prefix + "M(" + std::to_string(next) + ")");
                ++next;
            }
        }
        // Without this, a sender whose messages were all lost would pass the loop above unnoticed.
        EXPECT_EQ(next, 50);
    }
    EXPECT_EQ(java.PendingMessages(), 1u);
    EXPECT_EQ(java.DeliverMessages(), 1u);
    EXPECT_EQ(seen.back(), "Obj.Again(later)");
}

TEST(JavaBridgeMessages, AFailingHandlerDoesNotLoseTheNextMessageAndArgumentsStayOutOfTheLog) {
    DesktopJavaBridge java;
    testkit::LogCapture log;
    // A sign-in answer as the platform might send it; the idToken value is the part that must not
    // show up in a log message.
    const std::string token = R"({"isSuccess":true,"idToken":"eyJ-secret","gPlusId":"1"})";
    java.SendMessage("PlatformUtils", "OnSignIn", token);
    EXPECT_EQ(java.DeliverMessages(), 0u);  // no handler yet: dropped with a warning
    EXPECT_EQ(log.Count(engine::LogType::Warning, "OnSignIn"), 1);

    std::vector<std::string> seen;
    java.SetMessageHandler([&](const std::string&, const std::string& method, const std::string& arg) {
        if (method == "Bad") throw std::runtime_error("handler broke");
        seen.push_back(arg);
    });
    java.SendMessage("PlatformUtils", "Bad", token);
    java.SendMessage("PlatformUtils", "OnSignIn", token);
    // Counts messages handed to the handler, including the one it threw on. The earlier dropped
    // message is not delivered late, or this would be 3.
    EXPECT_EQ(java.DeliverMessages(), 2u);
    EXPECT_EQ(seen, std::vector<std::string>{token});
    EXPECT_EQ(log.Count(engine::LogType::Exception, "handler broke"), 1);
    // Covers both the warning for the dropped message and the entry for the exception, since each
    // was logged while a message carrying the token was handled.
    for (auto& e : log.Entries()) EXPECT_EQ(e.message.find("eyJ-secret"), std::string::npos) << e.message;
}

}  // namespace
