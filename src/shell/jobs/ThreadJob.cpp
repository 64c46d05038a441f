#include "shell/jobs/ThreadJob.h"

#include <utility>

#include "shell/jobs/ExceptionText.h"

bool ThreadJob::MoveNext() const {
    std::lock_guard lock(mLock);
    return !finished;
}

ThreadJob::Result ThreadJob::Current() const {
    std::lock_guard lock(mLock);
    return result;
}

void ThreadJob::Reset() {
    Result old;
    {
        std::lock_guard lock(mLock);
        old = std::move(result);  // freed outside the lock
        finished = false;
    }
}

void ThreadJob::SetResult(std::any value) {
    Result stored = value.has_value() ? std::make_shared<const std::any>(std::move(value)) : nullptr;
    std::lock_guard lock(mLock);
    std::swap(result, stored);
    finished = true;
}

void ThreadJob::SetError(std::exception_ptr e) {
    std::lock_guard lock(mLock);
    error = std::move(e);
    finished = true;
}

std::exception_ptr ThreadJob::Error() const {
    std::lock_guard lock(mLock);
    return error;
}

std::string ThreadJob::ErrorText() const { return ExceptionText(Error()); }
