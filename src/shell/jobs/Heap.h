#pragma once
// Binary heaps in the usual implicit-tree layout: the children of slot i are
// 2i + 1 and 2i + 2, its parent (i - 1) >> 1.
//   Heap<T>     orders by T's own comparison; the smallest element is on top.
//   Heap<T, E>  orders by a comparer E (int E(a, b), < 0 when a goes first);
//               with MinHeapComparator / MaxHeapComparator it is a min- or max-heap.
// Single-threaded.
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Framework {

// Integer comparers that never answer 0: an equal value counts as after its
// parent for the min-heap and before it for the max-heap.
struct MinHeapComparator {
    int operator()(int x, int y) const { return x < y ? -1 : 1; }
};
struct MaxHeapComparator {
    int operator()(int x, int y) const { return x < y ? 1 : -1; }
};

namespace detail {

template <class T, class Compare>
class HeapCore {
public:
    static int left(int i) { return 2 * i + 1; }
    static int parent(int i) { return (i - 1) >> 1; }

    void Push(T value) {
        if (HeapSize == static_cast<int>(Data.size())) Data.resize(std::max<std::size_t>(1, Data.size() * 2));
        int i = HeapSize;
        while (i > 0 && Before(value, Data[parent(i)])) {
            Data[i] = std::move(Data[parent(i)]);
            i = parent(i);
        }
        Data[i] = std::move(value);
        ++HeapSize;
    }

    T pop() {
        RequireNotEmpty();
        return TakeAt(0);
    }

    const T& peak() const {
        RequireNotEmpty();
        return Data[0];
    }

    bool IsEmpty() const { return HeapSize == 0; }
    int size() const { return HeapSize; }
    // Number of slots in the array (grows by doubling).
    int Capacity() const { return static_cast<int>(Data.size()); }

    const T& operator[](int index) const {
        if (index < 0 || index >= HeapSize) throw std::out_of_range("Heap index out of range");
        return Data[index];
    }

protected:
    HeapCore(int slots, Compare compare) : Data(static_cast<std::size_t>(std::max(slots, 0))), comparator(std::move(compare)) {}

    bool Before(const T& a, const T& b) const { return comparator(a, b) < 0; }

    void RequireNotEmpty() const {
        if (HeapSize == 0) throw std::out_of_range("Heap is empty");
    }

    // Removes slot `index` (0 <= index < HeapSize): the last element takes its
    // place and sifts down, or up when it belongs above the removed slot.
    T TakeAt(int index) {
        T removed = std::move(Data[index]);
        --HeapSize;
        if (index == HeapSize) {
            Data[HeapSize] = T{};
            return removed;
        }
        T last = std::move(Data[HeapSize]);
        Data[HeapSize] = T{};  // release what the vacated slot held
        int i = index;
        while (left(i) < HeapSize) {
            int child = left(i);
            if (child + 1 < HeapSize && Before(Data[child + 1], Data[child])) ++child;
            if (Before(last, Data[child])) break;
            Data[i] = std::move(Data[child]);
            i = child;
        }
        if (i == index) {
            while (i > 0 && Before(last, Data[parent(i)])) {
                Data[i] = std::move(Data[parent(i)]);
                i = parent(i);
            }
        }
        Data[i] = std::move(last);
        return removed;
    }

    std::vector<T> Data;
    int HeapSize = 0;
    Compare comparator;
};

// T's own ordering as a three-way answer.
struct NaturalOrder {
    template <class T>
    int operator()(const T& a, const T& b) const {
        return a < b ? -1 : (b < a ? 1 : 0);
    }
};

}  // namespace detail

template <class T, class E = void>
class Heap : public detail::HeapCore<T, E> {
    using Core = detail::HeapCore<T, E>;

public:
    static constexpr int DEFAULT_CAPACITY = 16;

    explicit Heap(E comparer = E{}) : Core(DEFAULT_CAPACITY, std::move(comparer)) {}

    // Empties the heap and keeps the grown array.
    void Clear() {
        std::fill(this->Data.begin(), this->Data.begin() + this->HeapSize, T{});
        this->HeapSize = 0;
    }
};

template <class T>
class Heap<T, void> : public detail::HeapCore<T, detail::NaturalOrder> {
    using Core = detail::HeapCore<T, detail::NaturalOrder>;

public:
    explicit Heap(int capacity) : Core(capacity, {}), capacity(std::max(capacity, 0)) {}

    // Removes the first slot equal to `item`; nothing when it is absent.
    void Remove(const T& item) {
        for (int i = 0; i < this->HeapSize; ++i) {
            if (this->Data[i] == item) {
                this->TakeAt(i);
                return;
            }
        }
    }

    // Nothing when the index is out of range.
    void RemoveAt(int index) {
        if (index >= 0 && index < this->HeapSize) this->TakeAt(index);
    }

    // Empties the heap and starts again with a fresh array of the construction capacity.
    void Clear() {
        this->Data = std::vector<T>(static_cast<std::size_t>(capacity));
        this->HeapSize = 0;
    }

private:
    int capacity;
};

}  // namespace Framework
