/*
 * Plays the Java side from tables held in memory: the Define calls fill classes_, Throw fills
 * thrown_, and the JavaBridge calls look members up there by name. A method call is recorded,
 * checked for a programmed exception, resolved to a body under mutex_, run with the lock released,
 * and its result checked against the type asked for. Field reads are recorded too, but return
 * stored values directly and do not consult thrown_. Objects and proxies share one peer type, told
 * apart by whether a handler is set.
 */
#include "engine/platform/DesktopJavaBridge.h"

namespace engine {
namespace {

// A fake instance, or a proxy when `handler` is set.
class DesktopObject final : public JavaObjectPeer {
public:
    DesktopObject(std::string className, JavaBridge::ProxyHandler proxy = {})
        : handler(std::move(proxy)), className_(std::move(className)) {}
    const std::string& ClassName() const override { return className_; }

    // Const from construction on, which is why CallMethod may test and call it outside the lock.
    const JavaBridge::ProxyHandler handler;
    std::map<std::string, JavaValue, std::less<>> fields;  // guarded by the bridge's mutex

private:
    std::string className_;
};

// Joins both names into the key of thrown_ and the member name in error texts: "com.example.Foo"
// and "bar" give "com.example.Foo.bar".
std::string Key(std::string_view className, std::string_view member) {
    std::string key(className);
    key += '.';
    key += member;
    return key;
}

}  // namespace

std::string DesktopJavaBridge::CallRecord::ToString() const {
    std::string out = className + "." + member;
    if (isField) return out;
    out += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += args[i].ToString();
    }
    return out + ')';
}

void DesktopJavaBridge::DefineStaticMethod(std::string className, std::string method, StaticMethod body) {
    std::lock_guard lock(mutex_);
    // The class entry is created on first use. Methods are keyed by name alone, so there are no
    // overloads: defining the same name again replaces the body.
    classes_[std::move(className)].statics[std::move(method)] = std::move(body);
}

void DesktopJavaBridge::DefineStaticField(std::string className, std::string field, JavaValue value) {
    std::lock_guard lock(mutex_);
    classes_[std::move(className)].fields[std::move(field)] = std::move(value);
}

void DesktopJavaBridge::DefineMethod(std::string className, std::string method, Method body) {
    std::lock_guard lock(mutex_);
    classes_[std::move(className)].methods[std::move(method)] = std::move(body);
}

void DesktopJavaBridge::Throw(std::string className, std::string member, std::string exceptionClass,
                              std::string message) {
    std::lock_guard lock(mutex_);
    classes_[className];  // the class now exists
    // A second Throw for the same member replaces the first. The member needs no definition,
    // because calls look here before they search the class.
    thrown_[Key(className, member)] = {std::move(exceptionClass), std::move(message)};
}

JavaObject DesktopJavaBridge::NewObject(std::string className) {
    {
        std::lock_guard lock(mutex_);
        // Registers the class even if nothing is defined on it, so a static call on it fails with
        // NoSuchMethodError instead of ClassNotFoundException.
        classes_[className];
    }
    return JavaObject(std::make_shared<DesktopObject>(std::move(className)));
}

void DesktopJavaBridge::SetField(const JavaObject& object, std::string field, JavaValue value) {
    // Gives null when the object is null or its peer is not a DesktopObject.
    auto* peer = object.PeerAs<DesktopObject>();
    if (!peer) throw JavaException("java.lang.NullPointerException", "SetField on a null object");
    std::lock_guard lock(mutex_);
    peer->fields[std::move(field)] = std::move(value);
}

std::vector<DesktopJavaBridge::CallRecord> DesktopJavaBridge::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<DesktopJavaBridge::CallRecord> DesktopJavaBridge::CallsTo(std::string_view className,
                                                                      std::string_view member) const {
    std::lock_guard lock(mutex_);
    std::vector<CallRecord> out;
    for (auto& c : calls_)
        if (c.className == className && c.member == member) out.push_back(c);
    return out;
}

void DesktopJavaBridge::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void DesktopJavaBridge::Record(std::string_view className, std::string_view member, const JavaObject& target,
                               std::span<const JavaValue> args, bool isField) {
    // The caller must hold mutex_. The arguments are copied because the span only borrows them for
    // the length of the call, while the record stays until ClearCalls.
    calls_.push_back({std::string(className), std::string(member), target, {args.begin(), args.end()}, isField});
}

const DesktopJavaBridge::Thrown* DesktopJavaBridge::FindThrown(std::string_view className,
                                                               std::string_view member) const {
    // The caller must hold mutex_ for as long as it uses the returned pointer, since another Throw
    // could overwrite the entry.
    auto it = thrown_.find(Key(className, member));
    return it == thrown_.end() ? nullptr : &it->second;
}

JavaValue DesktopJavaBridge::CheckResult(JavaValue result, JavaType wanted, std::string_view className,
                                         std::string_view member) {
    // A caller asking for Object accepts a value of whatever type, unconverted; for other types
    // the value has to fit.
    if (wanted == JavaType::Object || result.Fits(wanted)) return result;
    // A device fails the same way when the signature's result type is wrong.
    throw JavaException("java.lang.NoSuchMethodError",
                        Key(className, member) + " gives " + std::string(JavaTypeName(result.Type())) +
                            ", asked for " + std::string(JavaTypeName(wanted)));
}

JavaValue DesktopJavaBridge::CallStaticMethod(std::string_view className, std::string_view method,
                                              JavaType returns, std::span<const JavaValue> args) {
    StaticMethod body;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the checks below, so calls that end in an exception show up in Calls()
        // too.
        Record(className, method, {}, args, false);
        if (auto* t = FindThrown(className, method)) throw JavaException(t->exceptionClass, t->message);
        auto cls = classes_.find(className);
        if (cls == classes_.end()) throw JavaException("java.lang.ClassNotFoundException", std::string(className));
        auto m = cls->second.statics.find(method);
        if (m == cls->second.statics.end())
            throw JavaException("java.lang.NoSuchMethodError", "static " + Key(className, method));
        // The body is copied out so that it can run after the lock is gone. It may then call this
        // bridge again, which would deadlock on the non-recursive mutex_ otherwise, and a
        // redefinition meanwhile does not disturb it.
        body = m->second;
    }
    return CheckResult(body(args), returns, className, method);
}

JavaValue DesktopJavaBridge::GetStaticField(std::string_view className, std::string_view field, JavaType type) {
    std::lock_guard lock(mutex_);
    Record(className, field, {}, {}, true);
    auto cls = classes_.find(className);
    if (cls == classes_.end()) throw JavaException("java.lang.ClassNotFoundException", std::string(className));
    auto f = cls->second.fields.find(field);
    // A field of the wrong type is reported like a missing one, with the same exception.
    if (f == cls->second.fields.end() || !(type == JavaType::Object || f->second.Fits(type)))
        throw JavaException("java.lang.NoSuchFieldError", "static " + Key(className, field));
    return f->second;
}

JavaValue DesktopJavaBridge::CallMethod(const JavaObject& target, std::string_view method, JavaType returns,
                                        std::span<const JavaValue> args) {
    auto* peer = target.PeerAs<DesktopObject>();
    if (!peer)
        throw JavaException("java.lang.NullPointerException",
                            "call of " + std::string(method) + " on a null or foreign object");
    // Refers into the peer, which `target` keeps alive during the call, and the name does not
    // change after construction.
    const std::string& className = peer->ClassName();
    Method body;
    {
        std::lock_guard lock(mutex_);
        Record(className, method, target, args, false);
        if (auto* t = FindThrown(className, method)) throw JavaException(t->exceptionClass, t->message);
        // A proxy needs no class entry: its handler receives whatever method name was called. An
        // exception programmed for the interface's name still comes first, as it was checked
        // above.
        if (!peer->handler) {
            auto cls = classes_.find(className);
            if (cls == classes_.end()) throw JavaException("java.lang.NoSuchMethodError", Key(className, method));
            auto m = cls->second.methods.find(method);
            if (m == cls->second.methods.end())
                throw JavaException("java.lang.NoSuchMethodError", Key(className, method));
            body = m->second;
        }
    }
    // Runs unlocked for both kinds. A handler gets the method name to tell calls apart, while a
    // defined body gets the target object instead.
    JavaValue result = peer->handler ? peer->handler(method, args) : body(target, args);
    return CheckResult(std::move(result), returns, className, method);
}

JavaValue DesktopJavaBridge::GetField(const JavaObject& target, std::string_view field, JavaType type) {
    auto* peer = target.PeerAs<DesktopObject>();
    if (!peer)
        throw JavaException("java.lang.NullPointerException",
                            "read of " + std::string(field) + " on a null or foreign object");
    std::lock_guard lock(mutex_);
    Record(peer->ClassName(), field, target, {}, true);
    // Instance fields live on the object itself, so a value set with DefineStaticField is not
    // found here, and SetField on one object does not affect another.
    auto f = peer->fields.find(field);
    if (f == peer->fields.end() || !(type == JavaType::Object || f->second.Fits(type)))
        throw JavaException("java.lang.NoSuchFieldError", Key(peer->ClassName(), field));
    return f->second;
}

JavaObject DesktopJavaBridge::CreateProxy(std::string_view interfaceName, ProxyHandler handler) {
    // With an empty handler the result acts like a plain fake instance, whose methods come from
    // DefineMethod. Unlike NewObject, this does not register the name in classes_.
    return JavaObject(std::make_shared<DesktopObject>(std::string(interfaceName), std::move(handler)));
}

}  // namespace engine
