#pragma once
// One SQL statement waiting for, or running on, a worker: the handle that
// DatabaseManager hands out. Awaitable like a ThreadJob: MoveNext() is true
// while the job is queued or its statement runs, false once it has ended.
// A failed statement ends with Current() empty; its error is threadJob()->Error().
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Pollable.h"
#include "shell/jobs/DataValue.h"
#include "shell/jobs/ThreadJob.h"
#include "shell/jobs/UniqueFunction.h"

class SqliteDatabase;
class ThreadManager;

class DatabaseJob : public engine::Pollable {
public:
    using Params = std::optional<std::vector<DataValue>>;

    DatabaseJob(std::shared_ptr<SqliteDatabase> database, std::string query, Params params = std::nullopt);
    ~DatabaseJob() override;
    DatabaseJob(const DatabaseJob&) = delete;
    DatabaseJob& operator=(const DatabaseJob&) = delete;

    // Starts the statement; the base starts nothing.
    virtual void StartJob() {}

    bool MoveNext() const;
    bool IsRunning() const override { return MoveNext(); }
    // Nothing while queued; afterwards the background job's result.
    ThreadJob::Result Current() const;
    void Reset() {}

    const std::shared_ptr<SqliteDatabase>& database() const { return database_; }
    const std::string& query() const { return query_; }
    const Params& params() const { return params_; }
    // Null until the statement has started.
    const std::shared_ptr<ThreadJob>& threadJob() const { return threadJob_; }

    // The manager that runs the statement; DatabaseManager sets it on submission.
    void SetThreadManager(engine::Ref<ThreadManager> threads) { threads_ = std::move(threads); }

protected:
    // Submits the work to the thread manager and keeps the handle. Without a
    // thread manager the job ends at once with that error, so that nothing
    // waits on it for ever.
    void Submit(UniqueFunction<std::any()> work);

private:
    std::shared_ptr<SqliteDatabase> database_;
    std::string query_;
    Params params_;
    std::shared_ptr<ThreadJob> threadJob_;
    engine::Ref<ThreadManager> threads_;
};
