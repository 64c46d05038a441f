/*
 * Keeps jobs by id in a ring covering one unbroken run of ids, with a map for ids outside it.
 * Insert extends the run at its end, and Take empties a slot and then trims the front.
 */
#include "shell/jobs/JobTable.h"

#include <algorithm>
#include <utility>

void JobTable::Insert(int id, Handle job) {
    if (InRing(id)) {
        Handle& slot = Slot(static_cast<std::size_t>(id - base_));
        if (!slot) ++live_;
        slot = std::move(job);
        return;
    }
    if (!overflow_.empty()) {
        if (auto it = overflow_.find(id); it != overflow_.end()) {
            it->second = std::move(job);
            return;
        }
    }
    // An empty ring may start anywhere: inserting 7 sets base_ to 7, then 8 extends the run and 10
    // goes to the map.
    if (span_ == 0) base_ = id;
    if (id != base_ + static_cast<std::int64_t>(span_)) {
        overflow_.insert_or_assign(id, std::move(job));  // not the next id: the ring only extends at its end
        return;
    }
    if (span_ == ring_.size()) {
        if (ring_.size() < kRingLimit) {
            Grow();
        } else {
            // Eviction raises base_ and lowers span_ equally, so Slot(span_) still belongs to id.
            EvictOldest();
        }
    }
    Slot(span_) = std::move(job);
    ++span_;
    ++live_;
}

JobTable::Handle JobTable::Take(int id) {
    if (InRing(id)) {
        Handle taken = std::move(Slot(static_cast<std::size_t>(id - base_)));
        if (taken) {
            --live_;
            DropEmptyFront();
        }
        return taken;
    }
    auto it = overflow_.find(id);
    if (it == overflow_.end()) return nullptr;
    Handle taken = std::move(it->second);
    overflow_.erase(it);
    return taken;
}

void JobTable::Grow() {
    std::vector<Handle> bigger(std::max<std::size_t>(16, ring_.size() * 2));
    // Slot still reads the old ring and head_ here, so both are replaced only after the move.
    for (std::size_t i = 0; i < span_; ++i) bigger[i] = std::move(Slot(i));
    ring_.swap(bigger);
    head_ = 0;
}

void JobTable::EvictOldest() {
    // The front slot is never empty (DropEmptyFront keeps it so).
    overflow_.insert_or_assign(static_cast<int>(base_), std::move(Slot(0)));
    --live_;
    head_ = (head_ + 1) & (ring_.size() - 1);
    ++base_;
    --span_;
    DropEmptyFront();
}

void JobTable::DropEmptyFront() {
    // With 5, 6 and 7 stored, taking 6 leaves a gap; taking 5 then moves base_ to 7.
    while (span_ > 0 && !Slot(0)) {
        head_ = (head_ + 1) & (ring_.size() - 1);
        ++base_;
        --span_;
    }
}
