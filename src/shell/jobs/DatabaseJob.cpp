/*
 * Follows one statement by delegating to a ThreadJob: until Submit has stored that handle the job
 * counts as running without a result, and afterwards both answers come from the handle.
 */
#include "shell/jobs/DatabaseJob.h"

#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "shell/jobs/SqliteDatabase.h"
#include "shell/jobs/ThreadManager.h"

DatabaseJob::DatabaseJob(std::shared_ptr<SqliteDatabase> database, std::string query, Params params)
    : database_(std::move(database)), query_(std::move(query)), params_(std::move(params)) {
    if (!database_) throw std::invalid_argument("DatabaseJob: the database is null");
}

DatabaseJob::~DatabaseJob() = default;

bool DatabaseJob::MoveNext() const { return !threadJob_ || threadJob_->MoveNext(); }

ThreadJob::Result DatabaseJob::Current() const { return threadJob_ ? threadJob_->Current() : nullptr; }

void DatabaseJob::Submit(UniqueFunction<std::any()> work) {
    ThreadManager* threads = threads_.get();
    // The manager given on submission wins; the registered one is looked up only when that is
    // null.
    if (!threads) threads = ThreadManager::Registered();
    if (threads) {
        threadJob_ = threads->SetJob(std::move(work));
        return;
    }
    // MoveNext answers true while there is no handle, so the failure needs one as well.
    auto failed = std::make_shared<ThreadJob>(-1);
    std::runtime_error e("no ThreadManager to run the statement \"" + query_ + "\" on");
    engine::Log::Error(std::string("Job Exception: ") + e.what());
    failed->SetError(std::make_exception_ptr(e));
    threadJob_ = std::move(failed);
}
