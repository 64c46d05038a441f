#pragma once
// Handle on one background job. The worker writes the outcome under the
// handle's own mutex; the main thread polls MoveNext() once per frame (or a
// routine co_awaits the handle) and, once it answers false, reads Error()
// first and then Current().
//
// The result is shared and immutable once stored, so reading a large buffer
// does not copy it: ResultAs<std::vector<std::uint8_t>>() hands out the stored one.
#include <any>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Pollable.h"
#include "shell/jobs/SpinLock.h"

class ThreadJob : public engine::Pollable {
public:
    using Result = std::shared_ptr<const std::any>;

    explicit ThreadJob(int jobID) : jobID_(jobID) {}
    ThreadJob(const ThreadJob&) = delete;
    ThreadJob& operator=(const ThreadJob&) = delete;

    // True while the outcome is not known yet.
    bool MoveNext() const;
    bool IsRunning() const override { return MoveNext(); }

    // The stored result; null for nothing (actions, failures, not finished).
    Result Current() const;

    // The result as a T; null when there is none or it holds another type.
    template <class T>
    std::shared_ptr<const T> ResultAs() const {
        Result r = Current();
        const T* value = r ? std::any_cast<T>(r.get()) : nullptr;
        return value ? std::shared_ptr<const T>(r, value) : nullptr;
    }

    // Back to running with no result; the error is kept.
    void Reset();
    // An empty `result` stores nothing.
    void SetResult(std::any result);
    void SetError(std::exception_ptr e);

    int JobID() const { return jobID_; }
    std::exception_ptr Error() const;
    // The error's message (with any it wraps), as scripts and dialogs show
    // it; empty when there is none.
    std::string ErrorText() const;

private:
    friend class ThreadManager;  // numbers a handle it made before anyone else can see it
    int jobID_;
    mutable SpinLock mLock;  // guards result, finished and error
    Result result;
    // Written under mLock; MoveNext reads it without the lock, its
    // release/acquire pair standing in for the mutex as the barrier that makes
    // the worker's writes visible to the reader.
    std::atomic<bool> finished{false};
    std::exception_ptr error;
};
