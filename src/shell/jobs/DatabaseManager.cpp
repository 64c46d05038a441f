/*
 * Turns each request into a job at the back of one queue and, frame by frame, starts the front job
 * and watches its thread handle. The four start methods differ only in job type and bound values
 * and meet in Enqueue. OnFrame keeps a single current job, so a statement is not started while an
 * earlier one is unfinished.
 */
#include "shell/jobs/DatabaseManager.h"

#include <utility>

#include "engine/core/SceneObject.h"
#include "shell/jobs/DatabaseNonQueryJob.h"
#include "shell/jobs/DatabaseQueryJob.h"
#include "shell/jobs/ThreadManager.h"

DatabaseManager::DatabaseManager() = default;

DatabaseManager::~DatabaseManager() = default;

template <class Job, class... Args>
std::shared_ptr<Job> DatabaseManager::Enqueue(Args&&... args) {
    // The constructor throws on a null database, so a refused job never reaches the queue.
    auto job = std::make_shared<Job>(std::forward<Args>(args)...);
    // A null manager is accepted here, since Submit looks for the registered one again when the
    // job starts.
    job->SetThreadManager(FindThreadManager());
    queryJobs.push_back(job);
    return job;
}

std::shared_ptr<DatabaseQueryJob> DatabaseManager::StartExecuteQuery(std::shared_ptr<SqliteDatabase> database,
                                                                     std::string query) {
    return Enqueue<DatabaseQueryJob>(std::move(database), std::move(query));
}

std::shared_ptr<DatabaseQueryJob> DatabaseManager::StartExecuteQuery(std::shared_ptr<SqliteDatabase> database,
                                                                     std::string query, std::vector<DataValue> params) {
    return Enqueue<DatabaseQueryJob>(std::move(database), std::move(query), std::move(params));
}

std::shared_ptr<DatabaseNonQueryJob> DatabaseManager::StartExecuteNonQuery(std::shared_ptr<SqliteDatabase> database,
                                                                           std::string query) {
    return Enqueue<DatabaseNonQueryJob>(std::move(database), std::move(query));
}

std::shared_ptr<DatabaseNonQueryJob> DatabaseManager::StartExecuteNonQuery(std::shared_ptr<SqliteDatabase> database,
                                                                           std::string query,
                                                                           std::vector<DataValue> params) {
    return Enqueue<DatabaseNonQueryJob>(std::move(database), std::move(query), std::move(params));
}

ThreadManager* DatabaseManager::FindThreadManager() const {
    if (ThreadManager* registered = ThreadManager::Registered()) return registered;
    engine::SceneObject* owner = GetSceneObject();
    return owner ? owner->GetComponent<ThreadManager>() : nullptr;
}

void DatabaseManager::OnFrame() {
    if (currentJob) {
        if (currentJob->threadJob() && !currentJob->threadJob()->MoveNext()) currentJob.reset();
        // With A running and B queued, the frame that forgets A returns here and the next frame
        // starts B.
        return;
    }
    if (queryJobs.empty()) return;
    // The move leaves a null handle at the front, which the pop then removes.
    currentJob = std::move(queryJobs.front());
    queryJobs.pop_front();
    currentJob->StartJob();
}
