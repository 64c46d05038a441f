#pragma once
// A reference from one map asset to another. It holds the target (as the
// stored reference does), but reads as nothing once the target asset has been
// destroyed, so a deleted trigger or effect simply drops out of what refers
// to it.
#include <memory>
#include <vector>

namespace TileMapEditor {

template <class T>
class AssetRef {
public:
    AssetRef() = default;
    AssetRef(std::nullptr_t) {}
    AssetRef(std::shared_ptr<T> target) : target_(std::move(target)) {}

    T* get() const { return target_ && !target_->IsDestroyed() ? target_.get() : nullptr; }
    std::shared_ptr<T> shared() const { return get() ? target_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const AssetRef& a, const AssetRef& b) { return a.get() == b.get(); }

private:
    std::shared_ptr<T> target_;
};

// A list that may be absent ("nothing"), as distinct from empty. Shared, so
// two holders can keep the same list object.
template <class T>
using OptionalList = std::shared_ptr<std::vector<T>>;

template <class T>
OptionalList<T> NewList() {
    return std::make_shared<std::vector<T>>();
}

}  // namespace TileMapEditor
