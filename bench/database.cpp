// 10,000 inserts in one transaction, queued through DatabaseManager (one
// statement per job, the world stepping frames until the last has ended),
// against the same inserts on a direct SQLite connection with one prepared
// statement. The first measures what a script pays for never blocking a frame.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "jobs.h"
#include "shell/jobs/DatabaseManager.h"
#include "shell/jobs/DatabaseNonQueryJob.h"
#include "shell/jobs/SqliteDatabase.h"
#include "shell/jobs/ThreadManager.h"

namespace {

// Times the same 10,000 row inserts by three routes: one job per statement, one job holding the
// whole script, and a prepared statement called directly. Each pass pauses the timer while it
// makes a new file with an empty table, then runs the inserts in a transaction. The two job routes
// put a ThreadManager and a DatabaseManager on one scene object and step the world until the work
// has ended. The main function then pairs each job route with the direct one by benchmark name.
constexpr int kInserts = 10'000;

// CREATE TABLE fails if the table exists, so a file left by an earlier pass has to go first.
// Removing a file that is not there just returns false, which covers the first run.
std::string FreshFile(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / "cellars-bench-db";
    std::filesystem::create_directories(dir);
    auto path = dir / name;
    std::filesystem::remove(path);
    return path.string();
}

void BM_Inserts_DatabaseManager(benchmark::State& state) {
    engine::World world;
    auto* go = world.CreateSceneObject("GameManager");
    go->AddComponent<ThreadManager>();
    auto* manager = go->AddComponent<DatabaseManager>();
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_shared<SqliteDatabase>(FreshFile("manager.db"));
        db->ExecuteNonQuery("CREATE TABLE t(id INTEGER, name TEXT)");
        state.ResumeTiming();
        // Without an open transaction SQLite would commit each INSERT by itself, and the run would
        // mostly measure commits.
        manager->StartExecuteNonQuery(db, "BEGIN");
        for (int i = 0; i < kInserts; ++i)
            manager->StartExecuteNonQuery(db, "INSERT INTO t VALUES (?, ?)", {std::int64_t{i}, std::string("row")});
        // COMMIT is queued last, so its handle is the one worth keeping; the handles of the
        // inserts are dropped.
        auto commit = manager->StartExecuteNonQuery(db, "COMMIT");
        // Waiting for CurrentJob to become empty as well means the next pass starts with an idle
        // manager.
        while (commit->MoveNext() || manager->CurrentJob()) {
            world.Step();
            ++frames;
        }
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
    // An average per pass: 30,000 frames over 3 iterations shows as 10,000.
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

// The batched form the docs recommend: all inserts as one statement text in one job.
void BM_Inserts_OneJob(benchmark::State& state) {
    engine::World world;
    auto* go = world.CreateSceneObject("GameManager");
    go->AddComponent<ThreadManager>();
    auto* manager = go->AddComponent<DatabaseManager>();
    // Built once before the loop, so joining the strings is not timed.
    std::string script = "BEGIN;";
    for (int i = 0; i < kInserts; ++i) script += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'row');";
    script += "COMMIT;";
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_shared<SqliteDatabase>(FreshFile("batch.db"));
        db->ExecuteNonQuery("CREATE TABLE t(id INTEGER, name TEXT)");
        state.ResumeTiming();
        auto job = manager->StartExecuteNonQuery(db, script);
        while (job->MoveNext() || manager->CurrentJob()) world.Step();
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

void BM_Inserts_DirectSqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        sqlite3_open(FreshFile("direct.db").c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t(id INTEGER, name TEXT)", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &stmt, nullptr);
        for (int i = 0; i < kInserts; ++i) {
            sqlite3_bind_int64(stmt, 1, i);
            // SQLITE_STATIC makes SQLite keep the pointer without copying, which holds because a
            // literal outlives the statement. The length 3 leaves out the terminator.
            sqlite3_bind_text(stmt, 2, "row", 3, SQLITE_STATIC);
            if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("insert failed");
            // A statement that has been stepped to its end must be reset before new values can be
            // bound.
            sqlite3_reset(stmt);
        }
        // sqlite3_close refuses with SQLITE_BUSY while a statement is still open, so this must
        // come before it.
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        // The next pass opens with PauseTiming, which expects a running timer.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

// UseRealTime counts work done on other threads, and adds the "/real_time" suffix that the names
// in main must carry.
BENCHMARK(BM_Inserts_DatabaseManager)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Inserts_OneJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Inserts_DirectSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return benchratio::RunWithRatios(argc, argv,
                                     {{"BM_Inserts_DatabaseManager/real_time", "BM_Inserts_DirectSqlite/real_time"},
                                      {"BM_Inserts_OneJob/real_time", "BM_Inserts_DirectSqlite/real_time"}});
}
