#include "shell/jobs/ThreadManager.h"

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "shell/app/Facade.h"
#include "shell/app/ManagerName.h"
#include "shell/jobs/ExceptionText.h"

ThreadManager::ThreadManager(std::size_t workers) : pool_(workers) {}

ThreadManager::~ThreadManager() = default;

std::shared_ptr<ThreadJob> ThreadManager::Submit(Work work) {
    std::shared_ptr<ThreadJob> job;
    int id;
    {
        std::lock_guard lock(mThreadJobsLock);
        id = NextThreadJobID();
        job = std::make_shared<ThreadJob>(id);
        mThreadJobs[id] = job;
    }
    // Queued once the entry exists, so the outcome always finds it; outside
    // the table lock, which the workers delivering outcomes need.
    // The work item holds the manager, the id and the work, never the handle.
    pool_.Post([this, id, work = std::move(work)]() mutable { Run(id, work); });
    return job;
}

void ThreadManager::Run(int jobID, Work& work) {
    std::any value;
    try {
        value = work();
    } catch (...) {
        std::exception_ptr e = std::current_exception();
        engine::Log::Error("Job Exception: " + ExceptionText(e));
        OnErrorCallback(jobID, std::move(e));
        return;
    }
    OnResultCallback(jobID, std::move(value));
}

void ThreadManager::CancelJob(int jobID) {
    std::shared_ptr<ThreadJob> forgotten;
    std::lock_guard lock(mThreadJobsLock);
    if (auto it = mThreadJobs.find(jobID); it != mThreadJobs.end()) {
        forgotten = std::move(it->second);
        mThreadJobs.erase(it);
    }
}

void ThreadManager::OnResultCallback(int jobID, std::any result) {
    std::shared_ptr<ThreadJob> delivered;
    std::lock_guard lock(mThreadJobsLock);
    auto it = mThreadJobs.find(jobID);
    if (it == mThreadJobs.end()) return;
    delivered = std::move(it->second);
    mThreadJobs.erase(it);
    delivered->SetResult(std::move(result));
}

void ThreadManager::OnErrorCallback(int jobID, std::exception_ptr e) {
    std::shared_ptr<ThreadJob> delivered;
    std::lock_guard lock(mThreadJobsLock);
    auto it = mThreadJobs.find(jobID);
    if (it == mThreadJobs.end()) return;
    delivered = std::move(it->second);
    mThreadJobs.erase(it);
    delivered->SetError(std::move(e));
}

std::size_t ThreadManager::JobCount() const {
    std::lock_guard lock(mThreadJobsLock);
    return mThreadJobs.size();
}

ThreadManager* ThreadManager::Registered() { return Facade::GetManager<ThreadManager>(ManagerName::Thread); }

ThreadManager& ThreadManager::RequireRegistered(std::string_view operation) {
    ThreadManager* threads = Registered();
    if (!threads) throw std::runtime_error(std::string(operation) + ": no ThreadManager is registered");
    return *threads;
}
