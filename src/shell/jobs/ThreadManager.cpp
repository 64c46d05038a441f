#include "shell/jobs/ThreadManager.h"

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "shell/app/Facade.h"
#include "shell/app/ManagerName.h"
#include "shell/jobs/ExceptionText.h"

ThreadManager::ThreadManager(std::size_t workers) : rings_(MakeRings(workers)), pool_(workers) {}

ThreadManager::~ThreadManager() = default;

std::vector<std::unique_ptr<OutcomeRing>> ThreadManager::MakeRings(std::size_t workers) {
    std::vector<std::unique_ptr<OutcomeRing>> rings;
    for (std::size_t i = 0; i < ThreadPool::EffectiveWorkerCount(workers); ++i) rings.push_back(std::make_unique<OutcomeRing>());
    return rings;
}

void ThreadManager::LogJobException(const std::exception_ptr& e) { engine::Log::Error("Job Exception: " + ExceptionText(e)); }

void ThreadManager::AcquireTable() {
    if (mThreadJobsLock.try_lock()) return;
    // Announced, so a holder draining waiting outcomes stops early and
    // leaves the rest to us rather than keep us waiting.
    tableWaiters_.fetch_add(1);
    mThreadJobsLock.lock();
    tableWaiters_.fetch_sub(1);
}

void ThreadManager::ReleaseTable() noexcept {
    for (;;) {
        DrainWaiting();
        // A worker publishes its outcome, then looks at the lock; we let go of
        // the lock, then look at the rings, all sequentially consistent. So
        // either the worker finds the lock free, or we find its outcome.
        mThreadJobsLock.unlock_seq_cst();
        if (!AnyWaiting()) return;
        // Somebody is about to take the lock and will drain on leaving.
        if (tableWaiters_.load() > 0 || !mThreadJobsLock.try_lock()) return;
    }
}

bool ThreadManager::AnyWaiting() const {
    for (const auto& ring : rings_)
        if (ring->MayHaveWaiting()) return true;
    return false;
}

void ThreadManager::DrainWaiting() noexcept {
    for (auto& ring : rings_) {
        ring->Drain([this](OutcomeRing::Outcome&& outcome) { DeliverLocked(std::move(outcome)); },
                    [this] { return tableWaiters_.load(std::memory_order_relaxed) == 0; });
        if (tableWaiters_.load(std::memory_order_relaxed) > 0) return;
    }
}

void ThreadManager::DeliverLocked(OutcomeRing::Outcome outcome) noexcept {
    std::shared_ptr<ThreadJob> delivered = mThreadJobs.Take(outcome.jobID);
    if (!delivered) return;  // cancelled, or delivered already
    try {
        if (outcome.error) {
            delivered->SetError(std::move(outcome.error));
        } else {
            delivered->SetResult(std::move(outcome.result));
        }
    } catch (...) {  // storing a result allocates; the handle then reports that failure
        delivered->SetError(std::current_exception());
    }
}

void ThreadManager::DeliverFromWorker(std::size_t worker, OutcomeRing::Outcome outcome) {
    if (rings_[worker]->TryPush(outcome)) {
        // Busy: its holder (or the thread waiting for it) delivers ours.
        if (!mThreadJobsLock.try_lock()) return;
        ReleaseTable();
        return;
    }
    // Our ring is full: wait for the lock and deliver it ourselves.
    TableLock lock(*this);
    DeliverLocked(std::move(outcome));
}

void ThreadManager::CancelJob(int jobID) {
    std::shared_ptr<ThreadJob> forgotten;  // released after the lock
    TableLock lock(*this);
    forgotten = mThreadJobs.Take(jobID);
}

void ThreadManager::OnResultCallback(int jobID, std::any result) {
    TableLock lock(*this);
    DeliverLocked(OutcomeRing::Outcome{jobID, std::move(result), {}});
}

void ThreadManager::OnErrorCallback(int jobID, std::exception_ptr e) {
    TableLock lock(*this);
    DeliverLocked(OutcomeRing::Outcome{jobID, {}, std::move(e)});
}

std::size_t ThreadManager::JobCount() {
    TableLock lock(*this);
    return mThreadJobs.Size();
}

ThreadManager* ThreadManager::Registered() { return Facade::GetManager<ThreadManager>(ManagerName::Thread); }

ThreadManager& ThreadManager::RequireRegistered(std::string_view operation) {
    ThreadManager* threads = Registered();
    if (!threads) throw std::runtime_error(std::string(operation) + ": no ThreadManager is registered");
    return *threads;
}
