#pragma once
// A nullable handle onto one shared object. Handles compare by identity: two
// handles made separately for the same object are equal and hash alike; all
// empty handles are equal to Null() and hash to 0.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace Framework {

template <class T>
class ObjHandle {
public:
    ObjHandle() = default;
    explicit ObjHandle(std::shared_ptr<T> obj) : handleObj(std::move(obj)) {}

    // The empty handle (NULL is taken by the preprocessor).
    static ObjHandle Null() { return ObjHandle(); }

    const std::shared_ptr<T>& handle() const { return handleObj; }
    bool IsValid() const { return handleObj != nullptr; }
    void Release() { handleObj.reset(); }

    bool Equals(const ObjHandle& other) const { return handleObj == other.handleObj; }
    template <class U>
    bool Equals(const U&) const { return false; }  // not a handle of this type

    friend bool operator==(const ObjHandle& a, const ObjHandle& b) { return a.Equals(b); }

    std::size_t Hash() const { return handleObj ? std::hash<T*>{}(handleObj.get()) : 0; }

private:
    std::shared_ptr<T> handleObj;
};

}  // namespace Framework

template <class T>
struct std::hash<Framework::ObjHandle<T>> {
    std::size_t operator()(const Framework::ObjHandle<T>& h) const { return h.Hash(); }
};
