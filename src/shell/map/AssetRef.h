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

// A list that may be absent ("nothing"), as distinct from empty. Copies share
// the list object, so two holders can keep the same list.
template <class T>
class OptionalList {
public:
    OptionalList() = default;
    OptionalList(std::nullptr_t) {}
    explicit OptionalList(std::shared_ptr<std::vector<T>> list) : list_(std::move(list)) {}

    std::vector<T>* operator->() const { return list_.get(); }
    std::vector<T>& operator*() const { return *list_; }
    explicit operator bool() const { return list_ != nullptr; }
    friend bool operator==(const OptionalList& a, std::nullptr_t) { return a.list_ == nullptr; }
    // The same list object (not equal contents).
    friend bool operator==(const OptionalList& a, const OptionalList& b) { return a.list_ == b.list_; }
    const std::shared_ptr<std::vector<T>>& shared() const { return list_; }

private:
    std::shared_ptr<std::vector<T>> list_;
};

template <class T>
OptionalList<T> NewList() {
    return OptionalList<T>(std::make_shared<std::vector<T>>());
}

}  // namespace TileMapEditor
