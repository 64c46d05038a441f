#include "shell/jobs/ThreadManager.h"

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "shell/app/Facade.h"
#include "shell/app/ManagerName.h"
#include "shell/jobs/ExceptionText.h"

ThreadManager::ThreadManager(std::size_t workers) : pool_(workers) {}

ThreadManager::~ThreadManager() = default;

void ThreadManager::Failed(int jobID, std::exception_ptr e) {
    engine::Log::Error("Job Exception: " + ExceptionText(e));
    OnErrorCallback(jobID, std::move(e));
}

void ThreadManager::CancelJob(int jobID) {
    std::shared_ptr<ThreadJob> forgotten;
    std::lock_guard lock(mThreadJobsLock);
    forgotten = mThreadJobs.Take(jobID);
}

void ThreadManager::OnResultCallback(int jobID, std::any result) {
    std::shared_ptr<ThreadJob> delivered;
    std::lock_guard lock(mThreadJobsLock);
    delivered = mThreadJobs.Take(jobID);
    if (!delivered) return;
    delivered->SetResult(std::move(result));
}

void ThreadManager::OnErrorCallback(int jobID, std::exception_ptr e) {
    std::shared_ptr<ThreadJob> delivered;
    std::lock_guard lock(mThreadJobsLock);
    delivered = mThreadJobs.Take(jobID);
    if (!delivered) return;
    delivered->SetError(std::move(e));
}

std::size_t ThreadManager::JobCount() const {
    std::lock_guard lock(mThreadJobsLock);
    return mThreadJobs.Size();
}

ThreadManager* ThreadManager::Registered() { return Facade::GetManager<ThreadManager>(ManagerName::Thread); }

ThreadManager& ThreadManager::RequireRegistered(std::string_view operation) {
    ThreadManager* threads = Registered();
    if (!threads) throw std::runtime_error(std::string(operation) + ": no ThreadManager is registered");
    return *threads;
}
