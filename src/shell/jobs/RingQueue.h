#pragma once
// A first-in first-out queue over one array that doubles when full and never
// shrinks, so a queue that has seen its busiest moment allocates nothing more
// (std::deque allocates and frees a block every few elements, and when the
// two ends belong to different threads that churn meets in the allocator).
// Not synchronised.
#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class RingQueue {
public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    void push_back(T value) {
        if (size_ == slots_.size()) Grow();
        slots_[(head_ + size_) & (slots_.size() - 1)] = std::move(value);
        ++size_;
    }

    // Precondition: not empty.
    T pop_front() {
        T value = std::move(slots_[head_]);
        slots_[head_] = T{};  // release what the moved-from value may still hold
        head_ = (head_ + 1) & (slots_.size() - 1);
        --size_;
        return value;
    }

private:
    void Grow() {
        std::vector<T> bigger(slots_.empty() ? 16 : slots_.size() * 2);
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move(slots_[(head_ + i) & (slots_.size() - 1)]);
        slots_.swap(bigger);
        head_ = 0;
    }

    std::vector<T> slots_;  // a power of two in size, or empty
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};
