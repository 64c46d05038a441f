/*
 * Hands one job's outcome from the thread that stores it to the thread that polls. Both setters
 * write under mLock and store finished last, so a poller that sees MoveNext() answer false finds
 * the outcome in place.
 */
#include "shell/jobs/ThreadJob.h"

#include <utility>

#include "shell/jobs/ExceptionText.h"

bool ThreadJob::MoveNext() const { return !finished.load(std::memory_order_acquire); }

ThreadJob::Result ThreadJob::Current() const {
    std::lock_guard lock(mLock);
    return result;
}

void ThreadJob::Reset() {
    Result old;
    {
        std::lock_guard lock(mLock);
        old = std::move(result);  // freed outside the lock
        finished.store(false, std::memory_order_release);
    }
}

void ThreadJob::SetResult(std::any value) {
    // Allocated before the lock is taken; stored also outlives the lock, so a result swapped out
    // is freed after unlocking.
    Result stored = value.has_value() ? std::make_shared<const std::any>(std::move(value)) : nullptr;
    std::lock_guard lock(mLock);
    std::swap(result, stored);
    finished.store(true, std::memory_order_release);
}

void ThreadJob::SetError(std::exception_ptr e) {
    std::lock_guard lock(mLock);
    error = std::move(e);
    finished.store(true, std::memory_order_release);
}

std::exception_ptr ThreadJob::Error() const {
    std::lock_guard lock(mLock);
    return error;
}

std::string ThreadJob::ErrorText() const { return ExceptionMessage(Error()); }
