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
// before a handle's own mutex, never the other way round. A worker that
// finishes while the table lock is held does not wait for it: it leaves the
// outcome in its own ring, and the holder delivers it, under the lock, before
// letting go. So outcomes are never later than the lock's current holder, and
// a burst of short jobs costs the workers no waiting and the submitting
// thread no lock handoffs.
//
// Registered as the "ThreadManager" manager; it does no per-frame work. Its
// pool is the one every shell job shares (compression, unpacking, database
// statements), sized from the core count.
#include <any>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/app/Manager.h"
#include "shell/jobs/JobTable.h"
#include "shell/jobs/OutcomeRing.h"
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
        // of the locked section, and nobody else sees the handle before it has
        // its id.
        auto handle = std::make_shared<ThreadJob>(-1);
        int id;
        {
            TableLock lock(*this);
            id = NextThreadJobID();
            handle->jobID_ = id;
            mThreadJobs.Insert(id, handle);
        }
        // Queued once the entry exists, so the outcome always finds it; outside
        // the table lock, which delivering outcomes needs. The work item holds
        // the manager, the id and the work, never the handle.
        try {
            pool_.Post([this, id, fn = std::forward<F>(job)](std::size_t worker) mutable { Run(worker, id, fn); });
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
    std::size_t JobCount();
    std::size_t WorkerCount() const { return pool_.WorkerCount(); }

private:
    // Holds the table lock; on leaving, delivers the outcomes workers left
    // waiting while it was held (see ReleaseTable).
    class TableLock {
    public:
        explicit TableLock(ThreadManager& m) : m_(m) { m_.AcquireTable(); }
        ~TableLock() { m_.ReleaseTable(); }
        TableLock(const TableLock&) = delete;
        TableLock& operator=(const TableLock&) = delete;

    private:
        ThreadManager& m_;
    };

    template <class Fn>
    void Run(std::size_t worker, int jobID, Fn& fn) {
        OutcomeRing::Outcome outcome{jobID, {}, {}};
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Fn&>>) {
                fn();
            } else {
                outcome.result = std::any(fn());
            }
        } catch (...) {
            outcome.error = std::current_exception();
            LogJobException(outcome.error);
        }
        DeliverFromWorker(worker, std::move(outcome));
    }
    // "Job Exception: " with the exception's text.
    static void LogJobException(const std::exception_ptr& e);
    static std::vector<std::unique_ptr<OutcomeRing>> MakeRings(std::size_t workers);
    void DeliverFromWorker(std::size_t worker, OutcomeRing::Outcome outcome);
    void DeliverLocked(OutcomeRing::Outcome outcome) noexcept;  // caller holds the table lock
    void DrainWaiting() noexcept;                               // caller holds the table lock
    bool AnyWaiting() const;
    void AcquireTable();
    void ReleaseTable() noexcept;
    int NextThreadJobID() { return mNextThreadJobID++; }  // caller holds mThreadJobsLock

    SpinLock mThreadJobsLock;
    std::atomic<int> tableWaiters_{0};  // threads blocked on mThreadJobsLock
    int mNextThreadJobID = 0;
    // By id; a ring for the recent ones, so a job's entry costs no allocation
    // and no hashing in the section every worker's delivery waits for.
    JobTable mThreadJobs;
    // Per worker: outcomes finished while the table lock was busy. A worker
    // never waits for the lock to deliver; the holder delivers for it.
    std::vector<std::unique_ptr<OutcomeRing>> rings_;
    ThreadPool pool_;  // last: joined before the map it delivers into goes away
};
