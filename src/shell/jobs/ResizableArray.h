#pragma once
// A growable array value: `Length` slots of `list` are in use; Add doubles the
// array when it is full; Clean forgets the contents but keeps the array.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

template <class T>
struct ResizableArray {
    std::vector<T> list;
    int Length = 0;

    explicit ResizableArray(int capacity = 0) : list(static_cast<std::size_t>(std::max(capacity, 0))) {}

    void Add(T value) {
        if (Length == static_cast<int>(list.size())) list.resize(std::max<std::size_t>(1, list.size() * 2));
        list[static_cast<std::size_t>(Length++)] = std::move(value);
    }

    template <class Range>
    void AddRange(const Range& items) {
        for (const auto& item : items) Add(item);
    }

    void Clean() { Length = 0; }

    int Capacity() const { return static_cast<int>(list.size()); }

    T& operator[](int index) { return list.at(Checked(index)); }
    const T& operator[](int index) const { return list.at(Checked(index)); }

    T* begin() { return list.data(); }
    T* end() { return list.data() + Length; }
    const T* begin() const { return list.data(); }
    const T* end() const { return list.data() + Length; }

private:
    std::size_t Checked(int index) const {
        if (index < 0 || index >= Length) throw std::out_of_range("ResizableArray index out of range");
        return static_cast<std::size_t>(index);
    }
};
