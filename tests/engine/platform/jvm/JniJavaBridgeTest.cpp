// The JNI bridge against a JVM embedded in this test, with the device's Java
// side (tests/engine/platform/jvm/java) on its class path.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/platform/JniJavaBridge.h"

namespace {

using engine::JavaException;
using engine::JavaObject;
using engine::JavaValue;
using engine::JniJavaBridge;

// The JVM and its bridge are shared by the whole process, so Start hands each test the same
// bridge, and Java-side state outlives a test. SetUp therefore clears the device's call record
// before each one.
class JniBridge : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test reaches the empty java
        // pointer.
        if (!JniJavaBridge::Available()) GTEST_SKIP() << "this build has no JVM (no JDK found at configure time)";
        java = JniJavaBridge::Start(CELLARS_JAVA_DEVICE_CLASSES);
        java->CallStatic("com.cellars.device.Device", "clear");
    }
    std::string Calls() { return java->CallStatic<std::string>("com.cellars.device.Device", "calls"); }

    std::shared_ptr<JniJavaBridge> java;
};

constexpr const char* kProbe = "com.cellars.device.Probe";

// The template argument names the result type wanted from Java, while the C++ types of the
// arguments decide which parameter types are looked for.
TEST_F(JniBridge, StaticCallsCarryEveryBoxedType) {
    EXPECT_EQ(java->CallStatic<std::int32_t>(kProbe, "add", 40, 2), 42);
    // 2^40 doubled is 2^41. Neither fits in 32 bits, so a long squeezed through an int on the way
    // would show here.
    EXPECT_EQ(java->CallStatic<std::int64_t>(kProbe, "twice", std::int64_t(1) << 40), std::int64_t(1) << 41);
    EXPECT_EQ(java->CallStatic<std::int64_t>(kProbe, "twice", 21), 42) << "an int widens to a long parameter";
    EXPECT_DOUBLE_EQ(java->CallStatic<double>(kProbe, "half", 5.0), 2.5);
    EXPECT_FLOAT_EQ(java->CallStatic<float>(kProbe, "third", 1.5f), 0.5f);
    EXPECT_FALSE(java->CallStatic<bool>(kProbe, "not", true));
    EXPECT_EQ(java->CallStatic<std::int32_t>(kProbe, "small"), 12) << "a short result widens";
    // UTF-8 in, UTF-16 inside Java, UTF-8 out; characters outside the BMP too.
    const std::string text = "Grüße, 世界 🎮";
    // JNI's own UTF functions use a modified UTF-8 that writes characters outside the BMP as two
    // surrogates, so the last character comes back intact only if the text is converted properly
    // in both directions.
    EXPECT_EQ(java->CallStatic<std::string>(kProbe, "echo", text), text);
    EXPECT_EQ(java->CallStatic<std::string>(kProbe, "echo", ""), "");
    // Asking for a JavaValue keeps a null result visible as null.
    EXPECT_TRUE(java->CallStatic<JavaValue>(kProbe, "nothing").IsNull());
    EXPECT_EQ(java->CallStatic<std::string>(kProbe, "text"), "an object that is a string");
    EXPECT_EQ(java->GetStatic<std::string>(kProbe, "GREETING"), "hello from Java");
    EXPECT_EQ(java->GetStatic<std::int64_t>(kProbe, "counter"), 7);
}

TEST_F(JniBridge, OverloadsArePickedByTheArgumentsTypes) {
    EXPECT_EQ(java->CallStatic<std::string>(kProbe, "kind", 5), "int");
    EXPECT_EQ(java->CallStatic<std::string>(kProbe, "kind", "x"), "String");
    auto probe = java->CallStatic<JavaObject>(kProbe, "make", 1);
    EXPECT_EQ(java->CallStatic<std::string>(kProbe, "kind", probe), "Object");
}

TEST_F(JniBridge, ByteArraysAreSharedWithTheMethod) {
    auto bytes = engine::NewJavaByteArray(4);
    // A Java byte[] lives on the Java heap, apart from the C++ vector, so whatever the method
    // wrote must be back in the vector by the time the call returns.
    EXPECT_EQ(java->CallStatic<std::int32_t>(kProbe, "fill", bytes), 4);
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{1, 2, 3, 4})) << "Java wrote into the caller's array";
    auto reversed = java->CallStatic<engine::JavaByteArray>(kProbe, "reversed", bytes);
    EXPECT_EQ(*reversed, (std::vector<std::uint8_t>{4, 3, 2, 1}));
}

TEST_F(JniBridge, ObjectsTheirMethodsAndFields) {
    auto probe = java->CallStatic<JavaObject>(kProbe, "make", 10);
    ASSERT_FALSE(probe.IsNull());
    EXPECT_EQ(probe.ClassName(), kProbe);
    // The handle refers to one live Java object whose state carries over between calls: made with
    // 10 and grown by 5, its field reads 15 and its description says "probe:15".
    EXPECT_EQ(java->Call<std::int32_t>(probe, "grow", 5), 15);
    EXPECT_EQ(java->Get<std::int32_t>(probe, "size"), 15);
    EXPECT_EQ(java->Call<std::string>(probe, "describe"), "probe:15");
    const JavaObject copy = probe;
    EXPECT_EQ(copy, probe);

    // The activity, its files as an InputStream, the player view.
    auto activity = java->GetStatic<JavaObject>("com.cellars.engine.PlayerActivity", "currentActivity");
    auto stream = java->Call<JavaObject>(java->Call<JavaObject>(activity, "getAssets"), "open", "res/internal/configurl.txt");
    // The count from available sizes the buffer, and read must return the same count, which shows
    // that a single call filled it completely.
    const std::int32_t size = java->Call<std::int32_t>(stream, "available");
    auto buffer = engine::NewJavaByteArray(static_cast<std::size_t>(size));
    EXPECT_EQ(java->Call<std::int32_t>(stream, "read", buffer), size);
    java->Call(stream, "close");
    EXPECT_EQ(std::string(buffer->begin(), buffer->end()), R"({"url":"http://127.0.0.1"})");

    const auto key = java->GetStatic<std::int32_t>("android.view.HapticFeedbackConstants", "VIRTUAL_KEY");
    auto view = java->Get<JavaObject>(activity, "mPlayerView");
    EXPECT_TRUE(java->Call<bool>(view, "performHapticFeedback", key));
    // The constant read from Java is 1, as the recorded call shows. The record holds nothing else
    // because SetUp cleared it.
    EXPECT_EQ(Calls(), "performHapticFeedback(1)");
}

// Exceptions thrown by Java code and failed lookups reach C++ as one type and are told apart by
// class name. The result type takes part in the lookup: add(1, 2) works when an int is asked for,
// but asking for a bool ends in NoSuchMethodError.
TEST_F(JniBridge, JavaExceptionsAndMissingMembersArriveAsJavaExceptions) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* exceptionClass;
        const char* message;  // contained
    } cases[] = {
        {"thrown by the method", [&] { java->CallStatic(kProbe, "fail", "broken on purpose"); },
         "java.lang.IllegalStateException", "broken on purpose"},
        {"a checked exception", [&] {
             auto activity = java->GetStatic<JavaObject>("com.cellars.engine.PlayerActivity", "currentActivity");
             java->Call<JavaObject>(java->Call<JavaObject>(activity, "getAssets"), "open", "no/such/file");
         }, "java.io.FileNotFoundException", "no/such/file"},
        {"a missing class", [&] { java->CallStatic("com.game.NoSuchHelper", "login"); },
         "java.lang.ClassNotFoundException", "com.game.NoSuchHelper"},
        {"a missing method", [&] { java->CallStatic(kProbe, "noSuchMethod"); }, "java.lang.NoSuchMethodError",
         "noSuchMethod"},
        {"arguments no overload takes", [&] { java->CallStatic<std::int32_t>(kProbe, "add", "1", 2); },
         "java.lang.NoSuchMethodError", "add"},
        {"a result type that does not fit", [&] { java->CallStatic<bool>(kProbe, "add", 1, 2); },
         "java.lang.NoSuchMethodError", "add"},
        {"an instance method called as static", [&] { java->CallStatic<std::int32_t>(kProbe, "grow", 1); },
         "java.lang.NoSuchMethodError", "grow"},
        {"a missing field", [&] { java->GetStatic<std::int32_t>(kProbe, "NOPE"); }, "java.lang.NoSuchFieldError",
         "NOPE"},
        {"a call on null", [&] { java->Call(JavaObject(), "describe"); }, "java.lang.NullPointerException", ""},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // ADD_FAILURE records the failure without leaving the function, so the remaining cases
            // still run.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const JavaException& e) {
            EXPECT_EQ(e.ClassName(), c.exceptionClass) << c.what << ": " << e.what();
            // An empty expected text is found at position 0 of any message, so the call on null is
            // checked by its class alone.
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // A failed call leaves the bridge usable.
    EXPECT_EQ(java->CallStatic<std::int32_t>(kProbe, "add", 1, 2), 3);
}

TEST_F(JniBridge, ProxiesRunTheHandlerOnTheThreadJavaCallsThemFrom) {
    // The handler runs on a different thread from the test, so this mutex guards both answers and
    // handlerThread.
    std::mutex mutex;
    std::vector<std::string> answers;
    std::thread::id handlerThread;
    auto callback = java->CreateProxy("com.game.framework.FacebookShareUtils$FacebookAndroidCallBack",
                                      [&](std::string_view method, std::span<const JavaValue> args) {
                                          // The handler indexes two arguments without looking at
                                          // args.size(), so it relies on the callback method
                                          // passing at least two. ToString puts quotes around
                                          // strings, which is why the empty one appears as "" in
                                          // the expected answer.
                                          std::lock_guard lock(mutex);
                                          handlerThread = std::this_thread::get_id();
                                          answers.push_back(std::string(method) + "(" + args[0].ToString() + ", " +
                                                            args[1].ToString() + ")");
                                          return JavaValue();
                                      });
    EXPECT_EQ(callback.ClassName(), "com.game.framework.FacebookShareUtils$FacebookAndroidCallBack");
    auto activity = java->GetStatic<JavaObject>("com.cellars.engine.PlayerActivity", "currentActivity");
    // Init hands the callback over, so it has to come before SharePhoto, whose answer arrives
    // through it.
    java->CallStatic("com.game.framework.FacebookShareUtils", "Init", activity, callback);
    java->CallStatic("com.game.framework.FacebookShareUtils", "SharePhoto", "file:///shot.png", "My base");

    // The deadline keeps a callback that never comes from hanging the test: after ten seconds the
    // comparison of answers fails instead.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The lock is held only for the check and released before each sleep, so the handler can get
    // in between polls.
    auto received = [&] {
        std::lock_guard lock(mutex);
        return !answers.empty();
    };
    while (!received() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(mutex);
    EXPECT_EQ(answers, (std::vector<std::string>{R"(callBack(1, ""))"}));
    // An id that was never set would differ as well; it is the comparison of answers above that
    // shows the handler ran.
    EXPECT_NE(handlerThread, std::this_thread::get_id());
}

TEST_F(JniBridge, MessagesFromJavaThreadsWaitForTheMainThread) {
    std::vector<std::string> delivered;
    // delivered needs no lock, because the handler runs inside DeliverMessages, on the thread that
    // calls it.
    java->SetMessageHandler([&](const std::string& object, const std::string& method, const std::string& argument) {
        delivered.push_back(object + "." + method + " " + argument);
    });
    java->CallStatic("com.game.framework.GPlusHelper", "login");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // PendingMessages only looks at the queue, so waiting on it does not deliver anything early.
    while (java->PendingMessages() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(delivered.empty()) << "nothing is delivered before the frame asks";
    EXPECT_EQ(java->DeliverMessages(), 1u);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], R"(PlatformUtilsSharp.OnGPlusSignIn {"isSuccess":true,"idToken":"google-id-token-0123456789","gPlusId":"108234"})");
    EXPECT_TRUE(java->CallStatic<bool>("com.game.framework.GPlusHelper", "hasLogined"));
    // The bridge outlives this test and the handler refers to the local vector, so it must be
    // removed before that vector goes away.
    java->SetMessageHandler(nullptr);
}

TEST_F(JniBridge, CallsFromManyThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    // These threads are started by C++, and JNI requires a thread to be attached to the JVM before
    // it can call in, so the bridge has to see to that for each one. Four threads with 50 calls
    // each give 200 right answers; the count is atomic because they all add to it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                if (java->CallStatic<std::int32_t>(kProbe, "add", t, i) == t + i) ++right;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(right.load(), 200);
}

// A process can hold only one JVM, and its class path is set when it starts. Asking again with the
// same path returns the running bridge, while another path is refused with an exception instead of
// being ignored.
TEST_F(JniBridge, OneJvmPerProcess) {
    EXPECT_EQ(JniJavaBridge::Start(CELLARS_JAVA_DEVICE_CLASSES), java) << "the same bridge again";
    EXPECT_THROW(JniJavaBridge::Start("/elsewhere"), std::runtime_error);
}

}  // namespace
