#pragma once
// Runs work on the shared worker pool and hands back a ThreadJob at once.
// The worker stores the outcome in the handle; nothing is called back on the
// main thread, which polls the handle (or co_awaits it) once per frame.
//
//   auto job = threads.SetJob([data] { return Compress(data); });
//   co_await *job;
//   if (job->Error()) ...; else auto bytes = job->ResultAs<std::vector<std::uint8_t>>();
//
// Work must not touch scene objects or the Lua state: hand it plain data and
// read plain data back.
//
// Locks: mThreadJobsLock guards the map and the id counter and is always taken
// before a handle's own mutex, never the other way round.
//
// Registered as the "ThreadManager" manager; it does no per-frame work. Its
// pool is the one every shell job shares (compression, unpacking, database
// statements), sized from the core count.
#include <any>
#include <concepts>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "shell/app/Manager.h"
#include "shell/jobs/JobTable.h"
#include "shell/jobs/SpinLock.h"
#include "shell/jobs/ThreadJob.h"
#include "shell/jobs/ThreadPool.h"
#include "shell/jobs/UniqueFunction.h"

class ThreadManager : public Manager {
public:
    using Work = UniqueFunction<std::any()>;

    ThreadManager() : ThreadManager(ThreadPool::DefaultWorkerCount()) {}
    explicit ThreadManager(std::size_t workers);
    ~ThreadManager() override;
    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    // An action's outcome carries no value; a function's return value becomes
    // the job's result.
    template <class F>
        requires std::invocable<std::decay_t<F>&>
    std::shared_ptr<ThreadJob> SetJob(F&& job) {
        // Made before the lock and numbered under it: the allocation stays out
        // of the section every worker's delivery waits for, and nobody else
        // sees the handle before it has its id.
        auto handle = std::make_shared<ThreadJob>(-1);
        int id;
        {
            std::lock_guard lock(mThreadJobsLock);
            id = NextThreadJobID();
            handle->jobID_ = id;
            mThreadJobs.Insert(id, handle);
        }
        // Queued once the entry exists, so the outcome always finds it; outside
        // the table lock, which the workers delivering outcomes need. The work
        // item holds the manager, the id and the work, never the handle.
        try {
            pool_.Post([this, id, fn = std::forward<F>(job)]() mutable { Run(id, fn); });
        } catch (...) {
            CancelJob(id);  // the caller gets the failure, not a handle that never ends
            throw;
        }
        return handle;
    }

    // Forgets the job: its work runs to its end and the outcome is dropped, so
    // the handle stays running for ever.
    void CancelJob(int jobID);

    // Deliver an outcome; ignored when the id is not (or no longer) registered.
    void OnResultCallback(int jobID, std::any result);
    void OnErrorCallback(int jobID, std::exception_ptr e);

    std::string_view TypeName() const override { return "ThreadManager"; }

    // The manager registered under "ThreadManager"; null when there is none.
    static ThreadManager* Registered();
    // The same, or std::runtime_error naming the operation that needed it.
    static ThreadManager& RequireRegistered(std::string_view operation);

    // Jobs submitted and neither delivered nor cancelled.
    std::size_t JobCount() const;
    std::size_t WorkerCount() const { return pool_.WorkerCount(); }

private:
    template <class Fn>
    void Run(int jobID, Fn& fn) {
        std::any value;
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Fn&>>) {
                fn();
            } else {
                value = std::any(fn());
            }
        } catch (...) {
            Failed(jobID, std::current_exception());
            return;
        }
        OnResultCallback(jobID, std::move(value));
    }
    // Logs "Job Exception: " with the exception's text, then delivers it.
    void Failed(int jobID, std::exception_ptr e);
    int NextThreadJobID() { return mNextThreadJobID++; }  // caller holds mThreadJobsLock

    mutable SpinLock mThreadJobsLock;
    int mNextThreadJobID = 0;
    // By id; a ring for the recent ones, so a job's entry costs no allocation
    // and no hashing in the section every worker's delivery waits for.
    JobTable mThreadJobs;
    ThreadPool pool_;  // last: joined before the map it delivers into goes away
};
