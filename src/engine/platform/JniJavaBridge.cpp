/*
 * Runs a JVM inside the process and carries bridge calls to it through JNI; a build without
 * CELLARS_HAVE_JVM gets stubs that throw. Start creates the JVM and fills the global Vm, which the
 * rest reads, so it has to succeed before other calls. A call attaches the thread, opens a local
 * reference frame, finds the class, resolves the member by reflection, then invokes or reads it
 * and converts the result. Pending Java exceptions become JavaException on the way. In the other
 * direction, three registered natives run proxy handlers, release them and queue messages on the
 * current bridge.
 */
#include "engine/platform/JniJavaBridge.h"

#include <stdexcept>

#if CELLARS_HAVE_JVM
#include <dlfcn.h>
#include <jni.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "NativeBridgeClass.h"  // generated: kNativeBridgeClass, the compiled NativeBridge.java
#include "engine/core/Log.h"
#endif

namespace engine {

#if !CELLARS_HAVE_JVM

// Empty, but it has to be a complete type here: the unique_ptr handled by the constructor and
// destructor below deletes an Impl, which needs its definition.
struct JniJavaBridge::Impl {};

// Lets callers ask before they try Start, which throws in this build.
bool JniJavaBridge::Available() { return false; }
std::shared_ptr<JniJavaBridge> JniJavaBridge::Start(const std::string&) {
    throw std::runtime_error("this build has no JNI bridge: no JDK was found when it was configured");
}
JniJavaBridge::JniJavaBridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
JniJavaBridge::~JniJavaBridge() = default;
// Start hands out no bridge in this build, so a call that gets here is a programming error, hence
// logic_error rather than Start's runtime_error.
JavaValue JniJavaBridge::CallStaticMethod(std::string_view, std::string_view, JavaType, std::span<const JavaValue>) {
    throw std::logic_error("no JNI bridge in this build");
}
JavaValue JniJavaBridge::GetStaticField(std::string_view, std::string_view, JavaType) {
    throw std::logic_error("no JNI bridge in this build");
}
JavaValue JniJavaBridge::CallMethod(const JavaObject&, std::string_view, JavaType, std::span<const JavaValue>) {
    throw std::logic_error("no JNI bridge in this build");
}
JavaValue JniJavaBridge::GetField(const JavaObject&, std::string_view, JavaType) {
    throw std::logic_error("no JNI bridge in this build");
}
JavaObject JniJavaBridge::CreateProxy(std::string_view, ProxyHandler) {
    throw std::logic_error("no JNI bridge in this build");
}

#else

namespace {

// ------------------------------------------------------------------ text

// Java strings are UTF-16; ours are UTF-8. A malformed byte becomes U+FFFD.
std::u16string ToUtf16(std::string_view s) {
    // Works by lead byte: each round decodes one sequence of 1 to 4 bytes, or replaces what it
    // cannot decode, then writes one or two UTF-16 units. Empty input gives an empty string.
    std::u16string out;
    // Enough room in one go: sequences of 1 to 3 bytes give one unit and those of 4 bytes give
    // two, so the units do not outnumber the bytes.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // These defaults are the malformed case: one U+FFFD and a step of a single byte, so
        // decoding picks up again at the next byte. A cut-off E2 82 at the end of the text gives
        // two U+FFFD.
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        // True when byte i + k exists and has the form 10xxxxxx. The length test comes first, so a
        // sequence cut off by the end of the text is not read past it.
        auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && cont(1)) {
            // Five bits from the lead byte and six from the next: C3 A9 gives (0x03 << 6) | 0x29 =
            // 0xE9.
            cp = (char32_t(c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
            // An overlong form, such as C0 80 for zero, is refused: the two bytes together become
            // one U+FFFD.
            if (cp < 0x80) cp = 0xFFFD;
        } else if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
            cp = (char32_t(c & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            len = 3;
            // Besides overlong forms this refuses the surrogate range, which would otherwise put
            // half a UTF-16 pair into the output.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
            cp = (char32_t(c & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) | (char32_t(s[i + 2] & 0x3F) << 6) |
                 (s[i + 3] & 0x3F);
            len = 4;
            // Below 0x10000 the form is overlong; above 0x10FFFF there is no code point, and a
            // surrogate pair could not hold it.
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        }
        i += len;
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction into a pair. U+1F600 leaves 0xF600:
            // the top ten bits, 0x3D, give D83D and the low ten, 0x200, give DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// The way back from UTF-16, one code point at a time. It goes by a length and not by a terminator,
// so a zero unit inside the text is kept as a zero byte.
std::string ToUtf8(const jchar* p, jsize n) {
    std::string out;
    out.reserve(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        char32_t cp = p[i];
        // A high unit followed by a low one is a pair and uses up both: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. The test of i + 1 keeps a high unit at the very end from
        // reading past the text.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Half a pair on its own has no UTF-8 form; the U+FFFD put in its place is written by
            // the three-byte branch as EF BF BD.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            // Four bytes carrying 3, 6, 6 and 6 bits: 0x1F600 becomes F0 9F 98 80.
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// ------------------------------------------------------------------ the JVM

enum class Prim { Void, Boolean, Byte, Char, Short, Int, Long, Float, Double, Ref };

// A resolved method or field, kept in the cache for later calls. Just one of the two IDs is set,
// and `result` picks the JNI function that fits it. For a method, `params` holds one entry per
// argument.
struct Member {
    jmethodID method = nullptr;
    jfieldID field = nullptr;
    Prim result = Prim::Void;
    std::vector<Prim> params;
    bool stringResult = false;  // a reference result declared as String
    bool bytesResult = false;   // ... as byte[]
};

class JniObject;

// The process's one JVM and what every call needs of it. Never torn down: a
// JVM cannot be made again in the same process.
struct Vm {
    JavaVM* vm = nullptr;
    // The path the JVM was started with; Start compares later requests against it.
    std::string classPath;

    // The reflection handles from here down to the mutex are filled by LoadReflection before Start
    // returns and only read afterwards, so calls use them without locking.
    jobject systemLoader = nullptr;
    jmethodID forName = nullptr, getName = nullptr, getSuperclass = nullptr, getDeclaredMethods = nullptr,
              getMethods = nullptr, getDeclaredField = nullptr, isPrimitive = nullptr;
    jmethodID methodName = nullptr, parameterTypes = nullptr, returnType = nullptr, methodModifiers = nullptr;
    jmethodID fieldType = nullptr, fieldModifiers = nullptr, throwableMessage = nullptr;
    jclass stringClass = nullptr, byteArrayClass = nullptr, classClass = nullptr;
    // One Java wrapper class: valueOf makes the object, unbox reads the primitive back out of it.
    struct Boxed {
        jclass cls = nullptr;
        jmethodID valueOf = nullptr, unbox = nullptr;
    } boolean, integer, longer, floating, doubling, shortBox, byteBox, charBox;
    // The class objects of the primitive types, int.class and so on, by which PrimOf tells a
    // primitive from a reference type.
    std::map<Prim, jclass> primitives;
    jclass nativeBridge = nullptr;
    jmethodID newProxy = nullptr;

    std::mutex mutex;  // guards the caches, the handlers and `current`
    // Global references by class name, kept for the life of the process. std::less<> lets find
    // take a string_view without building a string.
    std::map<std::string, jclass, std::less<>> classes;
    // Results of Resolve by ShapeKey. An empty optional records a search that found nothing, so a
    // repeated miss costs one lookup.
    std::map<std::string, std::optional<Member>, std::less<>> members;
    // Proxy handlers by the number given to the Java side; NativeRelease removes them.
    std::map<jlong, JavaBridge::ProxyHandler> handlers;
    // Counts up and is not reused, so the number of an old proxy cannot reach a newer handler.
    jlong nextHandler = 1;
    // Weak, so that the JVM's state does not keep a bridge alive after its owners let go.
    std::weak_ptr<JniJavaBridge> current;
};

Vm* gVm = nullptr;  // set once, under gStartMutex
std::mutex gStartMutex;

// Detaches, at thread exit, a thread this code attached.
struct Detacher {
    // Set by Env when it attaches the thread. A thread that Java started, or the one that created
    // the JVM, leaves it false and is not detached here.
    bool attached = false;
    ~Detacher() {
        if (attached && gVm) gVm->vm->DetachCurrentThread();
    }
};
thread_local Detacher tDetacher;

// The JNIEnv of the calling thread. A JNIEnv is valid on one thread only, so bridge calls ask for
// it anew instead of storing it. Needs gVm, which Start sets.
JNIEnv* Env() {
    JNIEnv* env = nullptr;
    jint r = gVm->vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
    if (r == JNI_EDETACHED) {
        // Attached as a daemon, so that a host thread does not hold up a shutdown of the JVM.
        if (gVm->vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
            throw std::runtime_error("cannot attach this thread to the JVM");
        // Set only after a successful attach, since it makes the end of the thread call
        // DetachCurrentThread.
        tDetacher.attached = true;
    } else if (r != JNI_OK) {
        throw std::runtime_error("the JVM refused this thread");
    }
    return env;
}

// Local references made during one bridge call are dropped at its end: a
// thread that never returns to Java (the main thread) would pile them up.
struct LocalFrame {
    JNIEnv* env;
    // `capacity` is the number of local references the JVM makes room for up front. A failed push
    // leaves an OutOfMemoryError pending, which is cleared before the C++ exception takes its
    // place.
    explicit LocalFrame(JNIEnv* e, jint capacity = 32) : env(e) {
        if (env->PushLocalFrame(capacity) != 0) {
            env->ExceptionClear();
            throw std::bad_alloc();
        }
    }
    // Frees the frame's references, also when an exception leaves the call. What has to outlive
    // the call must by then be a global reference or a copied value.
    ~LocalFrame() { env->PopLocalFrame(nullptr); }
    // A copy would pop the frame a second time.
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
};

// Fetches UTF-16 and converts it here, because JNI's own UTF functions use a modified form that
// writes a character beyond U+FFFF as two three-byte surrogates, which is not standard UTF-8. A
// null string reads as empty.
std::string StringOf(JNIEnv* env, jstring s) {
    if (!s) return {};
    const jsize n = env->GetStringLength(s);
    const jchar* chars = env->GetStringChars(s, nullptr);
    std::string out = ToUtf8(chars, n);
    env->ReleaseStringChars(s, chars);
    return out;
}

// The result is a local reference that belongs to the frame open at the time. The length is passed
// along, so zero characters inside the text survive.
jstring NewString(JNIEnv* env, std::string_view s) {
    const std::u16string u = ToUtf16(s);
    return env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
}

// Class.getName gives the dotted form, "java.lang.String", which is also the form FindClass takes.
std::string ClassNameOfClass(JNIEnv* env, jclass c) {
    return StringOf(env, static_cast<jstring>(env->CallObjectMethod(c, gVm->getName)));
}

// A pending Java exception, as a JavaException.
void Check(JNIEnv* env) {
    // With nothing pending this is a single test, so it can follow each JNI call that runs Java
    // code.
    if (!env->ExceptionCheck()) return;
    jthrowable t = env->ExceptionOccurred();
    // Has to come before the calls below: with an exception pending JNI permits only a few
    // functions, and calling a Java method is not one of them.
    env->ExceptionClear();
    jclass c = env->GetObjectClass(t);
    std::string className = ClassNameOfClass(env, c);
    auto message = static_cast<jstring>(env->CallObjectMethod(t, gVm->throwableMessage));
    // getMessage can be overridden and may itself throw; the first exception is then reported with
    // an empty text.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        message = nullptr;
    }
    std::string text = StringOf(env, message);
    env->DeleteLocalRef(t);
    env->DeleteLocalRef(c);
    throw JavaException(std::move(className), std::move(text));
}

// Trades a local reference for a global one, which outlives the frame and may be used on other
// threads. The local reference is gone afterwards.
jclass Global(JNIEnv* env, jobject local) {
    auto g = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return g;
}

// The peer behind a JavaObject of this bridge. It owns one global reference, which keeps the Java
// object from being collected until the last handle goes.
class JniObject final : public JavaObjectPeer {
public:
    JniObject(JNIEnv* env, jobject local, std::string className)
        : ref(env->NewGlobalRef(local)), className_(std::move(className)) {}
    ~JniObject() override {
        // The last handle may go on a thread the JVM does not know, and Env then attaches it. Env
        // can throw, and a destructor must not let that out.
        try {
            Env()->DeleteGlobalRef(ref);
        } catch (const std::exception&) {
            // The thread cannot reach the JVM any more: the reference goes with the process.
        }
    }
    const std::string& ClassName() const override { return className_; }
    const jobject ref;

private:
    std::string className_;
};

// Makes a handle from a local reference, which stays the caller's to drop. The class name is
// looked up once and stored, unless the caller supplies it. A null reference gives the null
// handle.
JavaObject Wrap(JNIEnv* env, jobject local, std::string className = {}) {
    if (!local) return {};
    if (className.empty()) {
        jclass c = env->GetObjectClass(local);
        className = ClassNameOfClass(env, c);
        env->DeleteLocalRef(c);
    }
    return JavaObject(std::make_shared<JniObject>(env, local, std::move(className)));
}

// The reference is borrowed from the peer and lasts as long as a handle does. The cast to
// JniObject sorts out handles whose peer comes from another kind of bridge and so has no reference
// to offer.
jobject RefOf(const JavaObject& o) {
    if (o.IsNull()) return nullptr;
    auto* peer = o.PeerAs<JniObject>();
    if (!peer) throw JavaException("java.lang.IllegalArgumentException", "an object of another bridge: " + o.ClassName());
    return peer->ref;
}

// ------------------------------------------------------------------ classes and members

jclass FindClass(JNIEnv* env, std::string_view name) {
    {
        // Looks in the cache, then lets go of the mutex. The loading below can run static
        // initialisers, and Java code may call the natives, which lock this same non-recursive
        // mutex.
        std::lock_guard lock(gVm->mutex);
        if (auto it = gVm->classes.find(name); it != gVm->classes.end()) return it->second;
    }
    LocalFrame frame(env);
    jstring jname = NewString(env, name);
    // Class.forName takes the dotted name and an explicit loader; JNI_TRUE has the class
    // initialised as well.
    jobject c = env->CallStaticObjectMethod(gVm->classClass, gVm->forName, jname, JNI_TRUE, gVm->systemLoader);
    Check(env);  // java.lang.ClassNotFoundException, as on a device
    // The frame drops `c` on return, so the cache needs a reference of its own.
    jclass global = static_cast<jclass>(env->NewGlobalRef(c));
    std::lock_guard lock(gVm->mutex);
    auto [it, added] = gVm->classes.emplace(std::string(name), global);
    // Another thread may have stored the class in the meantime. Its entry stays and this reference
    // is given back, so there is one per name.
    if (!added) env->DeleteGlobalRef(global);
    return it->second;
}

// Compares with IsSameObject because two references to one class can differ as pointers. A class
// that matches no primitive, an array class for instance, is Ref.
Prim PrimOf(JNIEnv* env, jclass c) {
    for (const auto& [prim, cls] : gVm->primitives)
        if (env->IsSameObject(c, cls)) return prim;
    return Prim::Ref;
}

// 0x0008 is the static bit in the modifiers that Java's reflection reports.
bool IsStatic(jint modifiers) { return (modifiers & 0x0008) != 0; }

// Points into the global Vm, so the result stays valid after the call. Void and Ref have no
// wrapper here and give null.
const Vm::Boxed* BoxFor(Prim p) {
    switch (p) {
        case Prim::Boolean: return &gVm->boolean;
        case Prim::Byte: return &gVm->byteBox;
        case Prim::Char: return &gVm->charBox;
        case Prim::Short: return &gVm->shortBox;
        case Prim::Int: return &gVm->integer;
        case Prim::Long: return &gVm->longer;
        case Prim::Float: return &gVm->floating;
        case Prim::Double: return &gVm->doubling;
        default: return nullptr;
    }
}

// Byte, Short and Char do not appear because JavaValue has no such kinds. Strings, arrays, objects
// and null give Ref.
Prim PrimOfValue(JavaType t) {
    switch (t) {
        case JavaType::Bool: return Prim::Boolean;
        case JavaType::Int: return Prim::Int;
        case JavaType::Long: return Prim::Long;
        case JavaType::Float: return Prim::Float;
        case JavaType::Double: return Prim::Double;
        default: return Prim::Ref;
    }
}

// Java's widening: may a value of `from` go where `to` is declared?
bool Widens(Prim from, Prim to) {
    // A type fits itself; the cases below add the strictly wider ones, so Widens(Int, Long) is
    // true and Widens(Long, Int) is false. Boolean, Void and Ref widen to nothing else.
    if (from == to) return true;
    switch (from) {
        case Prim::Byte: return to == Prim::Short || to == Prim::Int || to == Prim::Long || to == Prim::Float || to == Prim::Double;
        case Prim::Short:
        case Prim::Char: return to == Prim::Int || to == Prim::Long || to == Prim::Float || to == Prim::Double;
        case Prim::Int: return to == Prim::Long || to == Prim::Float || to == Prim::Double;
        case Prim::Long: return to == Prim::Float || to == Prim::Double;
        case Prim::Float: return to == Prim::Double;
        default: return false;
    }
}

// Decides whether `arg` may be passed to one declared parameter. FindMethod asks this parameter by
// parameter and gives a method up at the first refusal.
bool Accepts(JNIEnv* env, jclass param, Prim paramPrim, const JavaValue& arg) {
    const JavaType t = arg.Type();
    if (paramPrim != Prim::Ref) {
        const Prim p = PrimOfValue(t);
        // An Int argument fits int, long, float and double parameters but not byte, short or char,
        // since narrowing needs a cast in Java. Null, strings, arrays and objects map to Ref and
        // fit no primitive.
        return p != Prim::Ref && (p == paramPrim || (p != Prim::Boolean && Widens(p, paramPrim)));
    }
    switch (t) {
        case JavaType::Null: return true;
        case JavaType::String: return env->IsAssignableFrom(gVm->stringClass, param);
        case JavaType::ByteArray: return env->IsAssignableFrom(gVm->byteArrayClass, param);
        case JavaType::Object: {
            // An object is judged by its actual class, so a subclass instance or an implementer of
            // an interface parameter passes.
            jobject ref = RefOf(arg.AsObject());
            return env->IsInstanceOf(ref, param);
        }
        // A primitive value for a reference parameter goes into its own wrapper: an Int fits
        // Integer, Number or Object, but not Long.
        default: return env->IsAssignableFrom(BoxFor(PrimOfValue(t))->cls, param);  // boxed
    }
}

// May a member declaring `result` answer a caller asking for `wanted`?
bool ResultFits(JNIEnv* env, jclass resultClass, Prim result, JavaType wanted) {
    switch (wanted) {
        // Object takes whatever the member gives, even void, which comes back as a null value.
        case JavaType::Object: return true;
        // Matches only methods that return nothing. A caller who wants to ignore a result can ask
        // for JavaValue, which travels as Object.
        case JavaType::Void: return result == Prim::Void;
        case JavaType::Bool: return result == Prim::Boolean;
        // Byte, Short and Char results are carried as Int, so they answer a request for Int; a
        // Long result does not.
        case JavaType::Int: return result == Prim::Int || Widens(result, Prim::Int);
        // A narrower result keeps its own kind here and is widened when the typed call unboxes it:
        // an int result asked for as Long arrives as Int and AsLong converts it.
        case JavaType::Long: return result != Prim::Boolean && Widens(result, Prim::Long);
        case JavaType::Float: return result != Prim::Boolean && Widens(result, Prim::Float);
        case JavaType::Double: return result != Prim::Boolean && Widens(result, Prim::Double);
        // A member declared to give Object may give a String; checked on the value.
        case JavaType::String: return result == Prim::Ref && env->IsAssignableFrom(gVm->stringClass, resultClass);
        case JavaType::ByteArray: return result == Prim::Ref && env->IsAssignableFrom(gVm->byteArrayClass, resultClass);
        default: return false;
    }
}

std::string ShapeKey(std::string_view className, std::string_view member, bool isStatic, bool isField,
                     JavaType wanted, std::span<const JavaValue> args) {
    std::string key(className);
    key += isField ? '#' : '.';
    key += member;
    key += isStatic ? "/s" : "/i";
    key += std::to_string(static_cast<int>(wanted));
    for (const auto& a : args) {
        key += ',';
        // Objects enter by class name and not just as Object, since Accepts judges them by class
        // and two classes may lead to different overloads.
        key += a.Type() == JavaType::Object ? a.AsObject().ClassName() : std::string(JavaTypeName(a.Type()));
    }
    return key;
}

// Is every parameter of `a` at least as narrow as the one of `b` (Java's
// "more specific" overload)?
bool MoreSpecific(JNIEnv* env, const std::vector<jclass>& a, const std::vector<jclass>& b) {
    // Stops at the first position that is not as narrow. The lists have the same length, as
    // FindMethod passes only methods whose parameter count equals the number of arguments. Two
    // empty or two equal lists give true.
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Prim pa = PrimOf(env, a[i]), pb = PrimOf(env, b[i]);
        if (pa != Prim::Ref || pb != Prim::Ref) {
            // Two primitives compare by widening, so int ranks before long. A primitive and a
            // reference do not rank either way, and the candidate found earlier then stays.
            if (!(pa != Prim::Ref && pb != Prim::Ref && Widens(pa, pb))) return false;
        } else if (!env->IsAssignableFrom(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// The method named `name` (static or not) whose parameters accept `args` and
// whose result fits `wanted`, searched in the class, its superclasses and its
// public (interface) methods; of several, the most specific.
std::optional<Member> FindMethod(JNIEnv* env, jclass cls, std::string_view name, bool isStatic, JavaType wanted,
                                 std::span<const JavaValue> args) {
    // What leaves this function is a method ID and plain data, not references, so the frame may
    // drop whatever the search made.
    LocalFrame frame(env, 64);
    std::vector<jobjectArray> lists;
    // getDeclaredMethods lists one class's own methods, private ones included, but no inherited
    // ones; hence the walk upwards until getSuperclass gives null.
    for (jclass c = cls; c;) {
        lists.push_back(static_cast<jobjectArray>(env->CallObjectMethod(c, gVm->getDeclaredMethods)));
        Check(env);
        c = static_cast<jclass>(env->CallObjectMethod(c, gVm->getSuperclass));
    }
    // Adds the public methods that come from interfaces, which the walk up the superclasses does
    // not meet.
    lists.push_back(static_cast<jobjectArray>(env->CallObjectMethod(cls, gVm->getMethods)));
    Check(env);
    std::optional<Member> best;
    std::vector<jclass> bestParams;  // local references of the outer frame
    for (jobjectArray list : lists) {
        const jsize n = env->GetArrayLength(list);
        for (jsize i = 0; i < n; ++i) {
            jobject m = env->GetObjectArrayElement(list, i);
            jstring mname = static_cast<jstring>(env->CallObjectMethod(m, gVm->methodName));
            const bool named = StringOf(env, mname) == name;
            // Dropped at once, since a large class can have far more methods than the frame has
            // room for, and those passed over by name need not pile up.
            env->DeleteLocalRef(mname);
            if (!named || IsStatic(env->CallIntMethod(m, gVm->methodModifiers)) != isStatic) {
                env->DeleteLocalRef(m);
                continue;
            }
            auto params = static_cast<jobjectArray>(env->CallObjectMethod(m, gVm->parameterTypes));
            // The counts must be equal, so a varargs method is matched by the array parameter it
            // declares and not by loose arguments.
            if (env->GetArrayLength(params) != static_cast<jsize>(args.size())) continue;
            Member found;
            std::vector<jclass> classes;
            bool ok = true;
            for (std::size_t k = 0; ok && k < args.size(); ++k) {
                auto p = static_cast<jclass>(env->GetObjectArrayElement(params, static_cast<jsize>(k)));
                const Prim prim = PrimOf(env, p);
                found.params.push_back(prim);
                classes.push_back(p);
                // The loop ends at the first refusal, so `found.params` is complete only for a
                // method that goes on past the next test.
                ok = Accepts(env, p, prim, args[k]);
            }
            if (!ok) continue;
            auto rc = static_cast<jclass>(env->CallObjectMethod(m, gVm->returnType));
            found.result = PrimOf(env, rc);
            if (!ResultFits(env, rc, found.result, wanted)) continue;
            // A later candidate takes over only if it is at least as specific in each position:
            // for an Int argument f(int) replaces f(long), but f(long) does not replace f(int).
            if (best && !MoreSpecific(env, classes, bestParams)) continue;
            // Noted for FromReference, which can then convert the result without asking the object
            // for its class.
            found.stringResult = found.result == Prim::Ref && env->IsSameObject(rc, gVm->stringClass);
            found.bytesResult = found.result == Prim::Ref && env->IsSameObject(rc, gVm->byteArrayClass);
            // JNI makes no access check on a call by ID, so a private method found above can be
            // called as well.
            found.method = env->FromReflectedMethod(m);
            best = std::move(found);
            bestParams = std::move(classes);
        }
    }
    return best;
}

std::optional<Member> FindField(JNIEnv* env, jclass cls, std::string_view name, bool isStatic, JavaType wanted) {
    LocalFrame frame(env, 32);
    jstring jname = NewString(env, name);
    // Goes from the nearest class upwards, so a field that hides one of a superclass is the one
    // found.
    for (jclass c = cls; c; c = static_cast<jclass>(env->CallObjectMethod(c, gVm->getSuperclass))) {
        jobject f = env->CallObjectMethod(c, gVm->getDeclaredField, jname);
        if (env->ExceptionCheck()) {  // NoSuchFieldException: try the superclass
            // Has to be cleared before `continue`, because the loop step calls getSuperclass and
            // JNI forbids that with an exception pending.
            env->ExceptionClear();
            continue;
        }
        // The first field of that name settles the search. If it is static where an instance field
        // is wanted, or if its type does not fit below, the superclasses are not asked.
        if (IsStatic(env->CallIntMethod(f, gVm->fieldModifiers)) != isStatic) return std::nullopt;
        auto type = static_cast<jclass>(env->CallObjectMethod(f, gVm->fieldType));
        Member found;
        found.result = PrimOf(env, type);
        if (found.result == Prim::Void || !ResultFits(env, type, found.result, wanted)) return std::nullopt;
        found.stringResult = found.result == Prim::Ref && env->IsSameObject(type, gVm->stringClass);
        found.bytesResult = found.result == Prim::Ref && env->IsSameObject(type, gVm->byteArrayClass);
        found.field = env->FromReflectedField(f);
        return found;
    }
    return std::nullopt;
}

// Turns a name and the kinds of the arguments into a Member that can be called, from the cache or
// by reflection. The result is a copy, so nothing depends on the map once the lock is gone.
Member Resolve(JNIEnv* env, jclass cls, std::string_view className, std::string_view member, bool isStatic,
               bool isField, JavaType wanted, std::span<const JavaValue> args) {
    const std::string key = ShapeKey(className, member, isStatic, isField, wanted, args);
    std::optional<Member> found;
    bool cached = false;
    {
        std::lock_guard lock(gVm->mutex);
        if (auto it = gVm->members.find(key); it != gVm->members.end()) {
            found = it->second;
            cached = true;
        }
    }
    if (!cached) {
        // Searches with the mutex free. Two threads may search for the same key at once; both
        // start from the same class and argument kinds, so the second store repeats the first.
        found = isField ? FindField(env, cls, member, isStatic, wanted) : FindMethod(env, cls, member, isStatic, wanted, args);
        std::lock_guard lock(gVm->mutex);
        gVm->members[key] = found;
    }
    if (found) return *found;
    // Here the search has failed, now or in an earlier call. For a method the text reads like a
    // signature: "static com.example.Util.isReady(int, java.lang.String) giving boolean".
    std::string what = std::string(isStatic ? "static " : "") + std::string(className) + "." + std::string(member);
    if (isField)
        throw JavaException("java.lang.NoSuchFieldError", what + " of type " + std::string(JavaTypeName(wanted)));
    std::string shape = "(";
    for (std::size_t i = 0; i < args.size(); ++i) shape += (i ? ", " : "") + std::string(JavaTypeName(args[i].Type()));
    throw JavaException("java.lang.NoSuchMethodError",
                        what + shape + ") giving " + std::string(JavaTypeName(wanted)));
}

// ------------------------------------------------------------------ values

jobject Box(JNIEnv* env, const JavaValue& v) {
    // Makes a local reference, for a reference parameter or for a proxy handler's answer.
    // Primitives go through the wrappers' valueOf, as Java's own boxing does.
    switch (v.Type()) {
        case JavaType::Null:
        case JavaType::Void: return nullptr;
        case JavaType::Bool:
            return env->CallStaticObjectMethod(gVm->boolean.cls, gVm->boolean.valueOf, jboolean(v.AsBool()));
        case JavaType::Int: return env->CallStaticObjectMethod(gVm->integer.cls, gVm->integer.valueOf, jint(v.AsInt()));
        case JavaType::Long: return env->CallStaticObjectMethod(gVm->longer.cls, gVm->longer.valueOf, jlong(v.AsLong()));
        case JavaType::Float:
            return env->CallStaticObjectMethod(gVm->floating.cls, gVm->floating.valueOf, jfloat(v.AsFloat()));
        case JavaType::Double:
            return env->CallStaticObjectMethod(gVm->doubling.cls, gVm->doubling.valueOf, jdouble(v.AsDouble()));
        case JavaType::String: return NewString(env, v.AsString());
        case JavaType::ByteArray: {
            // The pointer is not null, since JavaValue turns a null array into the null value.
            // Java gets a copy of the bytes, which is why Arguments has to copy changes back after
            // a call.
            const JavaByteArray bytes = v.AsByteArray();
            jbyteArray a = env->NewByteArray(static_cast<jsize>(bytes->size()));
            env->SetByteArrayRegion(a, 0, static_cast<jsize>(bytes->size()), reinterpret_cast<const jbyte*>(bytes->data()));
            return a;
        }
        // A new local reference, so the result does not depend on the handle living on and can be
        // returned to Java like the others.
        case JavaType::Object: return env->NewLocalRef(RefOf(v.AsObject()));
    }
    return nullptr;
}

JavaValue FromReference(JNIEnv* env, jobject r, bool declaredString, bool declaredBytes, JavaType wanted) {
    // Null comes first, as it has no class to ask about and answers a request for a string, an
    // array or an object alike.
    if (!r) return {};
    // The declared type decides first, then the value's class if the caller wants a string. A
    // method declared to give Object that returns a String yields text to a caller wanting String,
    // but an object handle to one wanting Object.
    if (declaredString || ((wanted == JavaType::String) && env->IsInstanceOf(r, gVm->stringClass)))
        return JavaValue(StringOf(env, static_cast<jstring>(r)));
    if (declaredBytes || ((wanted == JavaType::ByteArray) && env->IsInstanceOf(r, gVm->byteArrayClass))) {
        auto a = static_cast<jbyteArray>(r);
        // The bytes are copied at this moment; what Java writes into its array later does not show
        // up here.
        JavaByteArray bytes = NewJavaByteArray(static_cast<std::size_t>(env->GetArrayLength(a)));
        env->GetByteArrayRegion(a, 0, static_cast<jsize>(bytes->size()), reinterpret_cast<jbyte*>(bytes->data()));
        return JavaValue(bytes);
    }
    // Reached when the member was declared with a wider type, such as Object, and the value turned
    // out to be of another class.
    if (wanted == JavaType::String || wanted == JavaType::ByteArray) {
        jclass c = env->GetObjectClass(r);
        throw JavaException("java.lang.ClassCastException",
                            ClassNameOfClass(env, c) + " is not " + std::string(JavaTypeName(wanted)));
    }
    return JavaValue(Wrap(env, r));
}

// A boxed Java value (a proxy's argument) as a JavaValue.
JavaValue Unbox(JNIEnv* env, jobject o) {
    // Tries the wrapper classes in turn. Numbers keep their kind, except the small ones, which
    // JavaValue can carry only as Int.
    if (!o) return {};
    if (env->IsInstanceOf(o, gVm->boolean.cls)) return JavaValue(env->CallBooleanMethod(o, gVm->boolean.unbox) != JNI_FALSE);
    // Byte and Short share this path because LoadReflection gave them intValue as their unbox
    // method too.
    for (const Vm::Boxed* b : {&gVm->integer, &gVm->shortBox, &gVm->byteBox})
        if (env->IsInstanceOf(o, b->cls)) return JavaValue(std::int32_t(env->CallIntMethod(o, b->unbox)));
    // A Character arrives as its number: 'A' becomes 65.
    if (env->IsInstanceOf(o, gVm->charBox.cls)) return JavaValue(std::int32_t(env->CallCharMethod(o, gVm->charBox.unbox)));
    if (env->IsInstanceOf(o, gVm->longer.cls)) return JavaValue(std::int64_t(env->CallLongMethod(o, gVm->longer.unbox)));
    if (env->IsInstanceOf(o, gVm->floating.cls)) return JavaValue(float(env->CallFloatMethod(o, gVm->floating.unbox)));
    if (env->IsInstanceOf(o, gVm->doubling.cls)) return JavaValue(double(env->CallDoubleMethod(o, gVm->doubling.unbox)));
    // The class test supplies the wanted type, so strings and byte arrays are copied as values and
    // the rest become handles.
    return FromReference(env, o, false, false, env->IsInstanceOf(o, gVm->stringClass) ? JavaType::String
                                                : env->IsInstanceOf(o, gVm->byteArrayClass) ? JavaType::ByteArray
                                                                                            : JavaType::Object);
}

// The arguments of one call in the form the Call...MethodA functions take: an array of jvalue
// unions in parameter order.
struct Arguments {
    std::vector<jvalue> values;
    std::vector<std::pair<jbyteArray, JavaByteArray>> arrays;  // copied back after the call

    Arguments(JNIEnv* env, const Member& m, std::span<const JavaValue> args) {
        values.resize(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            jvalue& v = values[i];
            const JavaValue& a = args[i];
            // Goes by the declared parameter and not by the argument's kind: an Int 3 for a long
            // parameter has to be written to v.j, or the JVM would read the wrong member of the
            // union. Accepts has let only fitting arguments through.
            switch (m.params[i]) {
                case Prim::Boolean: v.z = a.AsBool(); break;
                case Prim::Byte: v.b = static_cast<jbyte>(a.AsInt()); break;
                case Prim::Char: v.c = static_cast<jchar>(a.AsInt()); break;
                case Prim::Short: v.s = static_cast<jshort>(a.AsInt()); break;
                case Prim::Int: v.i = a.AsInt(); break;
                case Prim::Long: v.j = a.AsLong(); break;
                case Prim::Float: v.f = a.AsFloat(); break;
                case Prim::Double: v.d = a.AsDouble(); break;
                default:
                    v.l = Box(env, a);
                    // Remembers which host buffer each Java array was made from, for CopyBack.
                    // This also covers an array passed to an Object parameter.
                    if (a.Type() == JavaType::ByteArray) arrays.emplace_back(static_cast<jbyteArray>(v.l), a.AsByteArray());
            }
        }
    }
    // Java arrays are shared: what the method wrote into one is the caller's.
    void CopyBack(JNIEnv* env) {
        for (auto& [array, bytes] : arrays)
            env->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes->size()), reinterpret_cast<jbyte*>(bytes->data()));
    }
};

JavaValue Invoke(JNIEnv* env, jclass cls, jobject target, const Member& m, JavaType wanted,
                 std::span<const JavaValue> args) {
    // Has to live through the call, since `v` points into its vector and CopyBack needs its list
    // of arrays.
    Arguments a(env, m, args);
    const jvalue* v = a.values.data();
    JavaValue result;
    jobject ref = nullptr;
    // JNI has a separate function for each result type and using the wrong one is undefined, so
    // the declared type picks it and not `wanted`. A null target means a static method.
    switch (m.result) {
        case Prim::Void: target ? env->CallVoidMethodA(target, m.method, v) : env->CallStaticVoidMethodA(cls, m.method, v); break;
        case Prim::Boolean:
            result = JavaValue((target ? env->CallBooleanMethodA(target, m.method, v) : env->CallStaticBooleanMethodA(cls, m.method, v)) != JNI_FALSE);
            break;
        case Prim::Byte: result = JavaValue(std::int32_t(target ? env->CallByteMethodA(target, m.method, v) : env->CallStaticByteMethodA(cls, m.method, v))); break;
        case Prim::Char: result = JavaValue(std::int32_t(target ? env->CallCharMethodA(target, m.method, v) : env->CallStaticCharMethodA(cls, m.method, v))); break;
        case Prim::Short: result = JavaValue(std::int32_t(target ? env->CallShortMethodA(target, m.method, v) : env->CallStaticShortMethodA(cls, m.method, v))); break;
        case Prim::Int: result = JavaValue(std::int32_t(target ? env->CallIntMethodA(target, m.method, v) : env->CallStaticIntMethodA(cls, m.method, v))); break;
        case Prim::Long: result = JavaValue(std::int64_t(target ? env->CallLongMethodA(target, m.method, v) : env->CallStaticLongMethodA(cls, m.method, v))); break;
        case Prim::Float: result = JavaValue(float(target ? env->CallFloatMethodA(target, m.method, v) : env->CallStaticFloatMethodA(cls, m.method, v))); break;
        case Prim::Double: result = JavaValue(double(target ? env->CallDoubleMethodA(target, m.method, v) : env->CallStaticDoubleMethodA(cls, m.method, v))); break;
        case Prim::Ref: ref = target ? env->CallObjectMethodA(target, m.method, v) : env->CallStaticObjectMethodA(cls, m.method, v); break;
    }
    // Comes before other use of the JVM. If the method threw, the value read above has no meaning
    // and the arrays are not copied back.
    Check(env);
    // Done ahead of the conversion, which can throw a ClassCastException; the caller's buffers
    // hold what the method wrote even then.
    a.CopyBack(env);
    if (m.result == Prim::Ref) result = FromReference(env, ref, m.stringResult, m.bytesResult, wanted);
    return result;
}

JavaValue ReadField(JNIEnv* env, jclass cls, jobject target, const Member& m, JavaType wanted) {
    jobject ref = nullptr;
    JavaValue result;
    // The field counterpart of Invoke, with the same rules: the declared type picks the function
    // and a null target means a static field.
    switch (m.result) {
        case Prim::Boolean: result = JavaValue((target ? env->GetBooleanField(target, m.field) : env->GetStaticBooleanField(cls, m.field)) != JNI_FALSE); break;
        case Prim::Byte: result = JavaValue(std::int32_t(target ? env->GetByteField(target, m.field) : env->GetStaticByteField(cls, m.field))); break;
        case Prim::Char: result = JavaValue(std::int32_t(target ? env->GetCharField(target, m.field) : env->GetStaticCharField(cls, m.field))); break;
        case Prim::Short: result = JavaValue(std::int32_t(target ? env->GetShortField(target, m.field) : env->GetStaticShortField(cls, m.field))); break;
        case Prim::Int: result = JavaValue(std::int32_t(target ? env->GetIntField(target, m.field) : env->GetStaticIntField(cls, m.field))); break;
        case Prim::Long: result = JavaValue(std::int64_t(target ? env->GetLongField(target, m.field) : env->GetStaticLongField(cls, m.field))); break;
        case Prim::Float: result = JavaValue(float(target ? env->GetFloatField(target, m.field) : env->GetStaticFloatField(cls, m.field))); break;
        case Prim::Double: result = JavaValue(double(target ? env->GetDoubleField(target, m.field) : env->GetStaticDoubleField(cls, m.field))); break;
        // Only references are left for this case, as FindField refuses a void type.
        default: ref = target ? env->GetObjectField(target, m.field) : env->GetStaticObjectField(cls, m.field);
    }
    Check(env);
    if (m.result == Prim::Ref) result = FromReference(env, ref, m.stringResult, m.bytesResult, wanted);
    return result;
}

// ------------------------------------------------------------------ natives of NativeBridge

jobject JNICALL NativeInvoke(JNIEnv* env, jclass, jlong handler, jstring method, jobjectArray args) {
    // Runs a proxy's method on the Java thread that called it. The handler is copied under the
    // mutex and called without it: a handler may use the bridge, which locks again, and a release
    // in the meantime cannot destroy the copy.
    JavaBridge::ProxyHandler body;
    {
        std::lock_guard lock(gVm->mutex);
        if (auto it = gVm->handlers.find(handler); it != gVm->handlers.end()) body = it->second;
    }
    // Carries the text out of the catch blocks. A C++ exception must not unwind into the JVM's
    // frames, so it ends here and goes on as a Java one.
    std::string error;
    try {
        const std::string name = StringOf(env, method);
        std::vector<JavaValue> values;
        // A null array counts as no arguments.
        const jsize n = args ? env->GetArrayLength(args) : 0;
        for (jsize i = 0; i < n; ++i) {
            jobject a = env->GetObjectArrayElement(args, i);
            values.push_back(Unbox(env, a));
            // Keeps a long argument list from piling up local references; by now the value is
            // copied or has its own global reference.
            env->DeleteLocalRef(a);
        }
        // The map had no handler under this number. Thrown inside the try, so the Java caller gets
        // it like a failure of the handler itself.
        if (!body) throw std::runtime_error("the proxy's handler was released");
        // The local reference becomes the method's return value in Java, and a null value becomes
        // a Java null.
        return Box(env, body(name, values));
    } catch (const JavaException& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = e.what();
    }
    // The host's failure becomes the Java caller's exception.
    if (!env->ExceptionCheck()) env->ThrowNew(env->FindClass("java/lang/RuntimeException"), error.c_str());
    // Java does not use this value, as an exception is pending by now.
    return nullptr;
}

// Ends the handler's stay in the map. An unknown number is ignored, and a NativeInvoke already
// running keeps its own copy.
void JNICALL NativeRelease(JNIEnv*, jclass, jlong handler) {
    std::lock_guard lock(gVm->mutex);
    gVm->handlers.erase(handler);
}

void JNICALL NativeSendMessage(JNIEnv* env, jclass, jstring objectName, jstring method, jstring argument) {
    // Holds the bridge alive while the message is queued, even if its last other owner lets go on
    // another thread.
    std::shared_ptr<JniJavaBridge> bridge;
    {
        std::lock_guard lock(gVm->mutex);
        bridge = gVm->current.lock();
    }
    if (!bridge) {
        // Leaves the message's content out, since an argument may carry a login token.
        Log::Warning("NativeBridge.sendMessage: no bridge running; message dropped");
        return;
    }
    // Converts and queues only; the engine's handler runs later, in DeliverMessages. Null strings
    // arrive empty.
    bridge->SendMessage(StringOf(env, objectName), StringOf(env, method), StringOf(env, argument));
}

// ------------------------------------------------------------------ start-up

jmethodID MethodOf(JNIEnv* env, jclass c, const char* name, const char* sig, bool isStatic = false) {
    // A lookup for start-up. It reports a missing method itself instead of through Check, because
    // Check needs getName and getMessage, whose IDs are fetched by this very function.
    jmethodID m = isStatic ? env->GetStaticMethodID(c, name, sig) : env->GetMethodID(c, name, sig);
    if (!m) {
        env->ExceptionClear();
        throw std::runtime_error(std::string("the JVM lacks ") + name + sig);
    }
    return m;
}

// JNI's FindClass wants slashes or a descriptor, "java/lang/Class" or "[B", unlike the dotted
// names elsewhere. The result is a global reference, as the Vm keeps it past this call.
jclass ClassOf(JNIEnv* env, const char* name) {
    jclass c = env->FindClass(name);
    if (!c) {
        env->ExceptionClear();
        throw std::runtime_error(std::string("the JVM lacks ") + name);
    }
    return Global(env, c);
}

// Fills the Vm in an order that matters: the IDs of Class.getName and Throwable.getMessage are
// fetched before the first Check further down, which uses both to report a Java exception.
void LoadReflection(JNIEnv* env, Vm& vm) {
    vm.classClass = ClassOf(env, "java/lang/Class");
    vm.forName = MethodOf(env, vm.classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;", true);
    vm.getName = MethodOf(env, vm.classClass, "getName", "()Ljava/lang/String;");
    vm.getSuperclass = MethodOf(env, vm.classClass, "getSuperclass", "()Ljava/lang/Class;");
    vm.getDeclaredMethods = MethodOf(env, vm.classClass, "getDeclaredMethods", "()[Ljava/lang/reflect/Method;");
    vm.getMethods = MethodOf(env, vm.classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
    vm.getDeclaredField = MethodOf(env, vm.classClass, "getDeclaredField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    vm.isPrimitive = MethodOf(env, vm.classClass, "isPrimitive", "()Z");
    jclass method = ClassOf(env, "java/lang/reflect/Method");
    vm.methodName = MethodOf(env, method, "getName", "()Ljava/lang/String;");
    vm.parameterTypes = MethodOf(env, method, "getParameterTypes", "()[Ljava/lang/Class;");
    vm.returnType = MethodOf(env, method, "getReturnType", "()Ljava/lang/Class;");
    vm.methodModifiers = MethodOf(env, method, "getModifiers", "()I");
    jclass field = ClassOf(env, "java/lang/reflect/Field");
    vm.fieldType = MethodOf(env, field, "getType", "()Ljava/lang/Class;");
    vm.fieldModifiers = MethodOf(env, field, "getModifiers", "()I");
    jclass throwable = ClassOf(env, "java/lang/Throwable");
    vm.throwableMessage = MethodOf(env, throwable, "getMessage", "()Ljava/lang/String;");
    vm.stringClass = ClassOf(env, "java/lang/String");
    vm.byteArrayClass = ClassOf(env, "[B");

    // One row per wrapper class: the slot to fill, its primitive, and the names and signatures of
    // the two conversions.
    struct BoxSpec {
        Vm::Boxed* box;
        Prim prim;
        const char* cls;
        const char* valueOfSig;
        const char* unbox;
        const char* unboxSig;
    } specs[] = {
        {&vm.boolean, Prim::Boolean, "java/lang/Boolean", "(Z)Ljava/lang/Boolean;", "booleanValue", "()Z"},
        {&vm.byteBox, Prim::Byte, "java/lang/Byte", "(B)Ljava/lang/Byte;", "intValue", "()I"},
        {&vm.charBox, Prim::Char, "java/lang/Character", "(C)Ljava/lang/Character;", "charValue", "()C"},
        {&vm.shortBox, Prim::Short, "java/lang/Short", "(S)Ljava/lang/Short;", "intValue", "()I"},
        {&vm.integer, Prim::Int, "java/lang/Integer", "(I)Ljava/lang/Integer;", "intValue", "()I"},
        {&vm.longer, Prim::Long, "java/lang/Long", "(J)Ljava/lang/Long;", "longValue", "()J"},
        {&vm.floating, Prim::Float, "java/lang/Float", "(F)Ljava/lang/Float;", "floatValue", "()F"},
        {&vm.doubling, Prim::Double, "java/lang/Double", "(D)Ljava/lang/Double;", "doubleValue", "()D"},
    };
    for (const BoxSpec& s : specs) {
        s.box->cls = ClassOf(env, s.cls);
        s.box->valueOf = MethodOf(env, s.box->cls, "valueOf", s.valueOfSig, true);
        s.box->unbox = MethodOf(env, s.box->cls, s.unbox, s.unboxSig);
        // A wrapper's TYPE field holds the class object of the primitive itself: Integer.TYPE is
        // int.class, which is what reflection reports for an int parameter.
        jfieldID type = env->GetStaticFieldID(s.box->cls, "TYPE", "Ljava/lang/Class;");
        vm.primitives[s.prim] = Global(env, env->GetStaticObjectField(s.box->cls, type));
    }
    // Void has no value to box, so only its TYPE is taken, to recognise methods that return
    // nothing.
    jclass voidBox = ClassOf(env, "java/lang/Void");
    vm.primitives[Prim::Void] =
        Global(env, env->GetStaticObjectField(voidBox, env->GetStaticFieldID(voidBox, "TYPE", "Ljava/lang/Class;")));

    jclass loader = ClassOf(env, "java/lang/ClassLoader");
    // The loader that serves the class path. FindClass names it explicitly, so a lookup does not
    // depend on which thread makes it.
    jobject system = env->CallStaticObjectMethod(
        loader, MethodOf(env, loader, "getSystemClassLoader", "()Ljava/lang/ClassLoader;", true));
    Check(env);
    vm.systemLoader = env->NewGlobalRef(system);

    // Our own class, defined from the bytes compiled into this program.
    jclass bridge = env->DefineClass("com/cellars/engine/NativeBridge", vm.systemLoader,
                                     reinterpret_cast<const jbyte*>(kNativeBridgeClass), sizeof kNativeBridgeClass);
    Check(env);
    vm.nativeBridge = Global(env, bridge);
    // Binds the natives declared in Java to the functions above. Each signature has to spell out
    // the function's parameters after the env and the class: J is a long, [Ljava/lang/Object; an
    // Object array.
    const JNINativeMethod natives[] = {
        {const_cast<char*>("invoke0"), const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;"),
         reinterpret_cast<void*>(&NativeInvoke)},
        {const_cast<char*>("release0"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&NativeRelease)},
        {const_cast<char*>("sendMessage0"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&NativeSendMessage)},
    };
    // The count has to match the table. If the failure left a Java exception pending, Check throws
    // that one; otherwise the general error follows.
    if (env->RegisterNatives(vm.nativeBridge, natives, 3) != 0) {
        Check(env);
        throw std::runtime_error("cannot register the natives of com.cellars.engine.NativeBridge");
    }
    vm.newProxy = MethodOf(env, vm.nativeBridge, "newProxy", "(Ljava/lang/String;J)Ljava/lang/Object;", true);
}

std::string LibJvmPath() {
    // JAVA_HOME wins when it is set and not empty; otherwise the path fixed at build time is used.
    if (const char* home = std::getenv("JAVA_HOME"); home && *home) return std::string(home) + "/lib/server/libjvm.so";
    return CELLARS_LIBJVM;
}

Vm* CreateVm(const std::string& classPath) {
    const std::string lib = LibJvmPath();
    // The handle is not closed after a successful start, as the JVM's code stays in use until the
    // process ends.
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) throw std::runtime_error("cannot load the JVM " + lib + ": " + dlerror());
    using Create = jint (*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<Create>(dlsym(handle, "JNI_CreateJavaVM"));
    if (!create) throw std::runtime_error(lib + " has no JNI_CreateJavaVM");

    // A named local, because the option below points into its buffer and the text has to last
    // through the create call.
    std::string classPathOption = "-Djava.class.path=" + classPath;
    JavaVMOption options[] = {
        {classPathOption.data(), nullptr},
        // The host keeps its own handling of SIGINT, SIGTERM and SIGQUIT.
        {const_cast<char*>("-Xrs"), nullptr},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    // Has to equal the number of entries in `options`.
    args.nOptions = 2;
    args.options = options;
    // An option the JVM does not know makes the start fail instead of being passed over.
    args.ignoreUnrecognized = JNI_FALSE;
    auto vm = std::make_unique<Vm>();
    JNIEnv* env = nullptr;
    // A successful call also attaches the current thread and fills `env`, so LoadReflection can
    // use it directly.
    if (create(&vm->vm, reinterpret_cast<void**>(&env), &args) != JNI_OK)
        throw std::runtime_error("the JVM " + lib + " did not start");
    vm->classPath = classPath;
    // Set before LoadReflection, whose Check calls read their method IDs through gVm.
    gVm = vm.get();
    try {
        LoadReflection(env, *vm);
    } catch (...) {
        gVm = nullptr;  // the JVM stays, unusable: it cannot be made again
        throw;
    }
    return vm.release();  // lives as long as the process, as the JVM does
}

}  // namespace

// The state lives in the one Vm and not in each bridge, so there is nothing to hold here.
struct JniJavaBridge::Impl {};

bool JniJavaBridge::Available() { return true; }

std::shared_ptr<JniJavaBridge> JniJavaBridge::Start(const std::string& classPath) {
    // Held to the end, so two threads cannot both try to create the JVM. It is taken before
    // gVm->mutex, and code that needs both has to keep that order.
    std::lock_guard start(gStartMutex);
    // One attempt per process: a JVM that failed to start cannot be made again.
    static std::string failure;
    // An empty text means that no start has failed so far.
    if (!failure.empty()) throw std::runtime_error(failure);
    if (!gVm) {
        try {
            CreateVm(classPath);
        } catch (const std::exception& e) {
            failure = std::string("the JVM failed to start earlier: ") + e.what();
            // The first caller gets the original exception; later callers get the stored text.
            throw;
        }
    }
    // The class path is fixed when the JVM is created, so a different one cannot be honoured
    // later. Asking again with the same path passes.
    if (gVm->classPath != classPath)
        throw std::runtime_error("the JVM already runs with class path \"" + gVm->classPath + "\", not \"" + classPath + "\"");
    std::lock_guard lock(gVm->mutex);
    // One bridge at a time: while someone still owns it, a later Start shares it. Once it is gone,
    // a new one is made on the same JVM and finds the class and member caches filled.
    if (auto running = gVm->current.lock()) return running;
    auto bridge = std::make_shared<JniJavaBridge>(std::make_unique<Impl>());
    // From here on NativeSendMessage finds this bridge and queues on it.
    gVm->current = bridge;
    return bridge;
}

JniJavaBridge::JniJavaBridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
JniJavaBridge::~JniJavaBridge() = default;

JavaValue JniJavaBridge::CallStaticMethod(std::string_view className, std::string_view method, JavaType returns,
                                          std::span<const JavaValue> args) {
    // Comes first because it attaches the thread if need be. The frame follows before local
    // references are made, and it is popped on return or on an exception.
    JNIEnv* env = Env();
    LocalFrame frame(env);
    jclass cls = FindClass(env, className);
    // The two flags say static and not a field; they enter the cache key, so a static and an
    // instance method of one name do not mix.
    const Member m = Resolve(env, cls, className, method, true, false, returns, args);
    return Invoke(env, cls, nullptr, m, returns, args);
}

JavaValue JniJavaBridge::GetStaticField(std::string_view className, std::string_view field, JavaType type) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    jclass cls = FindClass(env, className);
    // Takes the same path as a static call, with the field flag set and no arguments.
    const Member m = Resolve(env, cls, className, field, true, true, type, {});
    return ReadField(env, cls, nullptr, m, type);
}

JavaValue JniJavaBridge::CallMethod(const JavaObject& target, std::string_view method, JavaType returns,
                                    std::span<const JavaValue> args) {
    // Tested before JNI is touched, since Invoke would take a null target for a static call.
    if (target.IsNull())
        throw JavaException("java.lang.NullPointerException", "call of " + std::string(method) + " on null");
    JNIEnv* env = Env();
    LocalFrame frame(env);
    // Borrowed from `target`, which the caller holds for the length of the call, so it is not
    // deleted here.
    jobject ref = RefOf(target);
    // The object's actual class and not a declared one, so methods that a subclass adds are found
    // too.
    jclass cls = env->GetObjectClass(ref);
    const std::string className = ClassNameOfClass(env, cls);
    const Member m = Resolve(env, cls, className, method, false, false, returns, args);
    return Invoke(env, cls, ref, m, returns, args);
}

JavaValue JniJavaBridge::GetField(const JavaObject& target, std::string_view field, JavaType type) {
    if (target.IsNull())
        throw JavaException("java.lang.NullPointerException", "read of " + std::string(field) + " on null");
    JNIEnv* env = Env();
    LocalFrame frame(env);
    jobject ref = RefOf(target);
    jclass cls = env->GetObjectClass(ref);
    // Needed for the cache key and for the error text; the search itself goes by `cls`.
    const std::string className = ClassNameOfClass(env, cls);
    const Member m = Resolve(env, cls, className, field, false, true, type, {});
    return ReadField(env, cls, ref, m, type);
}

JavaObject JniJavaBridge::CreateProxy(std::string_view interfaceName, ProxyHandler handler) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    jlong id = 0;
    {
        std::lock_guard lock(gVm->mutex);
        // The handler is registered before the proxy is made, because Java may call a proxy as
        // soon as it exists.
        id = gVm->nextHandler++;
        gVm->handlers.emplace(id, std::move(handler));
    }
    // Java gets a number instead of a pointer, and the natives look the handler up by it. The
    // mutex is free by now, as Java code run here may call those natives.
    jobject proxy = env->CallStaticObjectMethod(gVm->nativeBridge, gVm->newProxy, NewString(env, interfaceName), id);
    try {
        Check(env);
    } catch (...) {
        std::lock_guard lock(gVm->mutex);
        // No proxy came of it, so the entry is taken out here instead of waiting for a release
        // from Java.
        gVm->handlers.erase(id);
        throw;
    }
    // The handle reports the interface's name in place of the name of the proxy's own class.
    return Wrap(env, proxy, std::string(interfaceName));
}

#endif

}  // namespace engine
