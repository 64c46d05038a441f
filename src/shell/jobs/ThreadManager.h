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
#include <unordered_map>
#include <utility>

#include "shell/app/Manager.h"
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
        using R = std::invoke_result_t<std::decay_t<F>&>;
        return Submit(Work([fn = std::forward<F>(job)]() mutable -> std::any {
            if constexpr (std::is_void_v<R>) {
                fn();
                return {};
            } else {
                return std::any(fn());
            }
        }));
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
    std::shared_ptr<ThreadJob> Submit(Work work);
    void Run(int jobID, Work& work);
    int NextThreadJobID() { return mNextThreadJobID++; }  // caller holds mThreadJobsLock

    mutable SpinLock mThreadJobsLock;
    int mNextThreadJobID = 0;
    std::unordered_map<int, std::shared_ptr<ThreadJob>> mThreadJobs;
    ThreadPool pool_;  // last: joined before the map it delivers into goes away
};
