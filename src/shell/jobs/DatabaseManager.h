#pragma once
// Runs the scripts' SQL statements strictly one after another, each as a
// background job, so that statements never overlap and no frame waits on one.
// Registered as the "DatabaseManager" manager.
//
// Each frame does one of two things, never both: with a statement running,
// it checks whether it has ended (and forgets it if so); otherwise it starts
// the oldest queued job. So a job starts at the earliest one frame after the
// previous one was seen finished, and a failed statement simply ends its job
// and lets the next one start.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/Manager.h"
#include "shell/jobs/DataValue.h"

class DatabaseJob;
class DatabaseNonQueryJob;
class DatabaseQueryJob;
class SqliteDatabase;
class ThreadManager;

class DatabaseManager : public Manager {
public:
    DatabaseManager();
    ~DatabaseManager() override;

    std::string_view TypeName() const override { return "DatabaseManager"; }

    // Queue a statement; the SQL runs as given. The forms with values bind
    // them to the statement's placeholders. A null database throws
    // std::invalid_argument.
    std::shared_ptr<DatabaseQueryJob> StartExecuteQuery(std::shared_ptr<SqliteDatabase> database, std::string query);
    std::shared_ptr<DatabaseQueryJob> StartExecuteQuery(std::shared_ptr<SqliteDatabase> database, std::string query,
                                                        std::vector<DataValue> params);
    std::shared_ptr<DatabaseNonQueryJob> StartExecuteNonQuery(std::shared_ptr<SqliteDatabase> database,
                                                              std::string query);
    std::shared_ptr<DatabaseNonQueryJob> StartExecuteNonQuery(std::shared_ptr<SqliteDatabase> database,
                                                              std::string query, std::vector<DataValue> params);

    void OnFrame() override;

    // The job whose statement runs (or ended and is not yet seen), or null.
    const std::shared_ptr<DatabaseJob>& CurrentJob() const { return currentJob; }
    std::size_t QueuedCount() const { return queryJobs.size(); }

private:
    template <class Job, class... Args>
    std::shared_ptr<Job> Enqueue(Args&&... args);
    // The registered thread manager, else one on this manager's scene object.
    ThreadManager* FindThreadManager() const;

    std::deque<std::shared_ptr<DatabaseJob>> queryJobs;
    std::shared_ptr<DatabaseJob> currentJob;
};
