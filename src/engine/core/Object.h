#pragma once
// Base of every engine object (scene objects, components, assets).
// Holders never keep a raw pointer across frames: they keep a Ref<T>, which
// resolves through the object's anchor and comes back empty once the object
// has been destroyed (marked at once, removed at the end of the frame).
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Object;

// Shared between an object and every weak holder; outlives the object.
struct ObjectAnchor {
    Object* object = nullptr;  // null once the object is gone from memory
    bool destroyed = false;    // set the moment Destroy is requested
    bool alive() const { return object != nullptr && !destroyed; }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The type name scripts and logs see ("SceneObject", "Transform", ...).
    virtual std::string_view TypeName() const { return "Object"; }

    // True from the moment destruction was requested.
    bool IsDestroyed() const { return anchor_->destroyed; }
    const std::shared_ptr<ObjectAnchor>& Anchor() const { return anchor_; }

protected:
    // Marks the object destroyed; the owner frees it at the end of the frame.
    void MarkDestroyed() { anchor_->destroyed = true; }

private:
    friend class World;
    std::string name_;
    std::shared_ptr<ObjectAnchor> anchor_;
};

// A weak handle on an engine object; compares equal to nullptr once the
// object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : anchor_(object ? object->Anchor() : nullptr) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : anchor_(other.anchor()) {}

    T* get() const {
        return anchor_ && anchor_->alive() ? static_cast<T*>(anchor_->object) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    template <class U>
    bool operator==(const Ref<U>& other) const { return anchor_ == other.anchor(); }

    const std::shared_ptr<ObjectAnchor>& anchor() const { return anchor_; }
    void reset() { anchor_.reset(); }

private:
    std::shared_ptr<ObjectAnchor> anchor_;
};

}  // namespace engine
