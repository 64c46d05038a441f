#pragma once
// A handle on a Java object reached through the bridge (an activity, a stream,
// a proxy the engine created). Copies share the object; the bridge keeps it
// alive on the Java side while any handle exists.
#include <memory>
#include <string>

namespace engine {

// Whatever the bridge keeps for an object (a global reference on a device, a
// fake object on desktop).
class JavaObjectPeer {
public:
    virtual ~JavaObjectPeer() = default;
    virtual const std::string& ClassName() const = 0;
};

class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(std::shared_ptr<JavaObjectPeer> peer) : peer_(std::move(peer)) {}

    bool IsNull() const { return peer_ == nullptr; }
    explicit operator bool() const { return peer_ != nullptr; }
    // The Java class name; empty for the null handle.
    const std::string& ClassName() const;

    JavaObjectPeer* Peer() const { return peer_.get(); }
    template <class T>
    T* PeerAs() const { return dynamic_cast<T*>(peer_.get()); }

    // True when both handles name the same object.
    bool operator==(const JavaObject&) const = default;

private:
    std::shared_ptr<JavaObjectPeer> peer_;
};

}  // namespace engine
