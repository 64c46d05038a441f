/*
 * Runs SQL through SqliteDatabase, first by direct calls and then as jobs queued on
 * DatabaseManager, with a database file in a temporary folder for each fixture. The direct tests
 * pin down value types, texts with several statements, bound values and error codes. In the job
 * tests a StartExecute call only queues the work; frames stepped by hand let the manager start one
 * statement at a time, and the outcome is then read from the job. The last test awaits such a job
 * from a routine.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ManagerFixture.h"
#include "shell/jobs/DataTable.h"
#include "shell/jobs/DatabaseManager.h"
#include "shell/jobs/DatabaseNonQueryJob.h"
#include "shell/jobs/DatabaseQueryJob.h"
#include "shell/jobs/SqliteDatabase.h"
#include "shell/jobs/SqliteException.h"
#include "testkit/TempDir.h"

using jobstest::Finishes;

namespace {

// dir is declared before db because the path is built from it. Members are destroyed in reverse
// order, so the fixture drops its connection before the folder object goes.
class Sqlite : public ::testing::Test {
protected:
    testkit::TempDir dir{"cellars-db"};
    std::shared_ptr<SqliteDatabase> db = std::make_shared<SqliteDatabase>((dir / "save.db").string());
};

}  // namespace

TEST_F(Sqlite, ValuesComeBackAsTheyWereStored) {
    db->ExecuteNonQuery("CREATE TABLE v(x)");  // no affinity: each value keeps its own class
    // The explicit length keeps the zero byte and the "b" after it; built from the literal alone,
    // the string would end at "a".
    const std::string withNul("a\0b", 3);
    // The integer is -(2^53 + 1), which a double cannot hold, so a detour through floating point
    // would show up as ...992. The empty blob must stay distinct from NULL, and the text "12" must
    // not turn into a number.
    const std::vector<DataValue> values = {
        std::int64_t{-9007199254740993}, 2.5, std::string("héllo"), withNul, DataBlob{0, 255, 7}, DataBlob{},
        std::monostate{}, std::string("12"),
    };
    for (const auto& v : values) EXPECT_EQ(db->ExecuteNonQuery("INSERT INTO v VALUES (?)", {v}), 1);

    DataTable t = db->ExecuteQuery("SELECT x AS value FROM v ORDER BY rowid");
    ASSERT_EQ(t.Columns(), std::vector<std::string>{"value"});
    ASSERT_EQ(t.RowCount(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(t.Rows()[i]["value"], values[i]) << "row " << i;
        EXPECT_EQ(t.Rows()[i].At(0), values[i]);
    }
    EXPECT_EQ(t.Rows()[0].Find("missing"), nullptr);
    EXPECT_THROW(t.Rows()[0]["missing"], std::out_of_range);
}

TEST_F(Sqlite, TextRunsEveryStatementAndCountsChangedRows) {
    // The 5 is three inserted rows plus the two updated ones with ids 2 and 3; CREATE TABLE adds
    // nothing to the count.
    EXPECT_EQ(db->ExecuteNonQuery("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                                  "INSERT INTO t(name) VALUES ('a'), ('b'), ('c'); -- three\n"
                                  "UPDATE t SET name = 'z' WHERE id > 1;"),
              5);
    EXPECT_EQ(db->LastInsertRowId(), 3);
    // With several statements in one text the table comes from the last one: the columns are id
    // and name, and the count from the first SELECT is dropped.
    DataTable t = db->ExecuteQuery("SELECT count(*) AS n FROM t; SELECT id, name FROM t WHERE name = 'z' ORDER BY id");
    ASSERT_EQ(t.Columns(), (std::vector<std::string>{"id", "name"}));
    ASSERT_EQ(t.RowCount(), 2u);
    EXPECT_EQ(t.Rows()[1]["id"], DataValue(std::int64_t{3}));
    EXPECT_EQ(db->ExecuteQuery("DELETE FROM t").RowCount(), 0u);  // no columns: an empty table

    db->ExecuteScript("CREATE TABLE u(a); INSERT INTO u VALUES (1); INSERT INTO u VALUES (2);");
    EXPECT_EQ(db->ExecuteQuery("SELECT sum(a) AS s FROM u").Rows()[0]["s"], DataValue(std::int64_t{3}));
}

TEST_F(Sqlite, BoundValuesNeverChangeTheStatement) {
    db->ExecuteNonQuery("CREATE TABLE players(name TEXT)");
    const std::string hostile = "x'); DROP TABLE players; --";
    // Values are matched to placeholders by position, even for a named one such as :name. The
    // quote and semicolon inside the value are stored as plain text and never parsed as SQL.
    db->ExecuteNonQuery("INSERT INTO players VALUES (:name)", {hostile});
    DataTable t = db->ExecuteQuery("SELECT name FROM players WHERE name = ?", {hostile});
    ASSERT_EQ(t.RowCount(), 1u);
    EXPECT_EQ(t.Rows()[0]["name"], DataValue(hostile));
}

TEST_F(Sqlite, FailuresCarrySqlitesMessageAndCode) {
    db->ExecuteNonQuery("CREATE TABLE k(id INTEGER PRIMARY KEY)");
    db->ExecuteNonQuery("INSERT INTO k VALUES (1)");
    struct Case {
        std::string sql;
        std::vector<DataValue> params;
        bool withParams;
        int code;
        std::string text;
    };
    // withParams selects the overload, since passing a list of values brings checks that the plain
    // call does not have: the count must match, and the text must hold exactly one statement. The
    // primary key case expects SQLite's extended code, not the general SQLITE_CONSTRAINT.
    const Case cases[] = {
        {"SELEC 1", {}, false, SQLITE_ERROR, "syntax error"},
        {"SELECT * FROM nowhere", {}, false, SQLITE_ERROR, "no such table: nowhere"},
        {"INSERT INTO k VALUES (1)", {}, false, SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: k.id"},
        {"SELECT * FROM k WHERE id = ? AND id = ?", {std::int64_t{1}}, true, SQLITE_RANGE, "takes 2 values, 1 given"},
        {"SELECT 1; SELECT ?", {std::int64_t{1}}, true, SQLITE_MISUSE, "bind to one statement"},
        {"  -- nothing\n", {std::int64_t{1}}, true, SQLITE_MISUSE, "holds no statement"},
    };
    for (const auto& c : cases) {
        try {
            if (c.withParams) {
                db->ExecuteQuery(c.sql, c.params);
            } else {
                db->ExecuteQuery(c.sql);
            }
            ADD_FAILURE() << "no failure for " << c.sql;
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.Code(), c.code) << c.sql;
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("SQLite error " + std::to_string(c.code)), std::string::npos);
        }
    }
    // A statement after a failing one in the same text does not run.
    EXPECT_THROW(db->ExecuteNonQuery("INSERT INTO k VALUES (1); INSERT INTO k VALUES (2)"), SqliteException);
    EXPECT_EQ(db->ExecuteQuery("SELECT count(*) AS n FROM k").Rows()[0]["n"], DataValue(std::int64_t{1}));

    try {
        SqliteDatabase bad((dir / "no/such/folder/x.db").string());
        ADD_FAILURE() << "opened a database in a missing folder";
    } catch (const SqliteException& e) {
        // The low byte of an extended SQLite code is its primary code, so the mask accepts any
        // variant of SQLITE_CANTOPEN.
        EXPECT_EQ(e.Code() & 0xff, SQLITE_CANTOPEN);
        EXPECT_NE(std::string(e.what()).find("no/such/folder/x.db"), std::string::npos);
    }
}

namespace {

class DatabaseJobs : public jobstest::ManagerFixture {
protected:
    // Members are initialised before this body runs, so db is already open when the log table is
    // created.
    DatabaseJobs() {
        AppFacade::Instance().AddManager<DatabaseManager>(ManagerName::Database);
        manager = Facade::GetManager<DatabaseManager>(ManagerName::Database);
        db->ExecuteNonQuery("CREATE TABLE log(step INTEGER)");
    }

    // One frame, then wait until the statement started in it (if any) has ended,
    // so that each frame sees a settled outcome.
    void Frame() {
        RunFrames(1);
        if (auto& job = manager->CurrentJob()) {
            // A fatal assertion leaves only Frame, not the test that called it, so the test would
            // go on after a timeout here.
            ASSERT_TRUE(Finishes(*job->threadJob()));
        }
    }

    // Reads the log in insertion order over the same connection the jobs use, so it shows which
    // statements ran and in what order.
    std::vector<DataValue> Steps() {
        std::vector<DataValue> out;
        DataTable t = db->ExecuteQuery("SELECT step FROM log ORDER BY rowid");
        for (const auto& row : t.Rows()) out.push_back(row["step"]);
        return out;
    }

    DatabaseManager* manager = nullptr;
    testkit::TempDir dir{"cellars-db"};
    std::shared_ptr<SqliteDatabase> db = std::make_shared<SqliteDatabase>((dir / "save.db").string());
};

}  // namespace

TEST_F(DatabaseJobs, JobsSubmittedInOneFrameRunInOrderAFrameApart) {
    std::vector<std::shared_ptr<DatabaseJob>> jobs;
    for (int i = 1; i <= 3; ++i) jobs.push_back(manager->StartExecuteNonQuery(db, "INSERT INTO log VALUES (" + std::to_string(i) + ")"));

    // Frame by frame: which job has started, and is one still current?
    std::vector<std::string> timeline;
    for (int frame = 0; frame < 7; ++frame) {
        Frame();
        std::string state;
        // One letter for each job: '-' has no thread job yet, 'R' is still running, 'F' has ended.
        // Frame waits for the started statement, so 'R' should not appear.
        for (auto& job : jobs) state += job->threadJob() ? (job->MoveNext() ? 'R' : 'F') : '-';
        state += manager->CurrentJob() ? " current" : " idle";
        timeline.push_back(state);
    }
    // Each job takes two frames: one starts it, and the next only clears it as the current job. So
    // the second job starts in frame 3 and the third in frame 5, while the last frame finds
    // nothing to do.
    const std::vector<std::string> expected = {
        "F-- current", "F-- idle", "FF- current", "FF- idle", "FFF current", "FFF idle", "FFF idle",
    };
    EXPECT_EQ(timeline, expected);
    EXPECT_EQ(Steps(), (std::vector<DataValue>{std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}));
}

TEST_F(DatabaseJobs, QueuedJobIsRunningWithNothingAndQueryJobEndsWithItsRows) {
    db->ExecuteNonQuery("INSERT INTO log VALUES (4), (5)");
    // The blocker takes the first frame, which leaves the query queued. A queued job counts as
    // running although it has no thread job yet.
    auto blocker = manager->StartExecuteNonQuery(db, "SELECT 1");
    auto query = manager->StartExecuteQuery(db, "SELECT step FROM log WHERE step > ? ORDER BY step", {std::int64_t{4}});
    Frame();
    EXPECT_TRUE(query->MoveNext());
    EXPECT_EQ(query->Current(), nullptr);
    EXPECT_EQ(query->Table(), nullptr);
    EXPECT_EQ(query->threadJob(), nullptr);
    query->Reset();  // does nothing
    EXPECT_TRUE(query->MoveNext());

    // This frame clears the blocker; the one after it starts the query and waits for its end.
    Frame();
    Frame();
    ASSERT_FALSE(query->MoveNext());
    ASSERT_NE(query->Table(), nullptr);
    ASSERT_EQ(query->Table()->RowCount(), 1u);
    EXPECT_EQ(query->Table()->Rows()[0]["step"], DataValue(std::int64_t{5}));
    EXPECT_EQ(query->Current(), query->threadJob()->Current());
    EXPECT_EQ(blocker->Current(), nullptr);  // a non-query ends with nothing
}

TEST_F(DatabaseJobs, FailingStatementEndsItsJobAndTheQueueGoesOn) {
    auto bad = manager->StartExecuteNonQuery(db, "INSERT INTO nowhere VALUES (1)");
    auto good = manager->StartExecuteNonQuery(db, "INSERT INTO log VALUES (?)", {std::int64_t{7}});
    // Four frames are two for each job, so the good one only finishes if the failure released its
    // place in the queue.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_FALSE(bad->MoveNext());
    EXPECT_EQ(bad->Current(), nullptr);
    EXPECT_NE(bad->threadJob()->ErrorText().find("no such table: nowhere"), std::string::npos);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Job Exception: SqliteException: no such table: nowhere"), 1);
    EXPECT_FALSE(good->MoveNext());
    EXPECT_EQ(Steps(), std::vector<DataValue>{std::int64_t{7}});
}

TEST_F(DatabaseJobs, WithoutAThreadManagerAJobEndsWithThatError) {
    // With the world gone, the manager built here finds no ThreadManager. The job still receives a
    // thread job, one that has already ended and carries the error, so callers can poll it as
    // usual. A null database is different: it is refused by an exception at the call itself.
    Facade::SetWorld(nullptr);  // forget the registered managers
    DatabaseManager lone;
    auto job = lone.StartExecuteQuery(db, "SELECT 1");
    lone.OnFrame();
    ASSERT_NE(job->threadJob(), nullptr);
    EXPECT_FALSE(job->MoveNext());
    EXPECT_NE(job->threadJob()->ErrorText().find("no ThreadManager"), std::string::npos);
    EXPECT_THROW(lone.StartExecuteQuery(nullptr, "SELECT 1"), std::invalid_argument);
}

namespace {

// The job is taken by value, so the suspended routine keeps it alive. rows is a reference, so the
// caller's variable must outlive the routine. 99 marks a missing table, which 0 could not tell
// apart from an empty one.
engine::Routine<> AwaitRows(std::shared_ptr<DatabaseQueryJob> job, std::size_t& rows) {
    co_await job;
    rows = job->Table() ? job->Table()->RowCount() : 99;
}

// Adds nothing to Behaviour; it only gives the routine a component to run on.
struct Host : engine::Behaviour {};

}  // namespace

TEST_F(DatabaseJobs, RoutineResumesAfterTheStatementHasEnded) {
    db->ExecuteNonQuery("INSERT INTO log VALUES (1), (2), (3)");
    std::size_t rows = 0;
    auto job = manager->StartExecuteQuery(db, "SELECT * FROM log");
    world.CreateSceneObject("H")->AddComponent<Host>()->StartRoutine(AwaitRows(job, rows));
    EXPECT_EQ(rows, 0u);
    Frame();  // starts the statement
    Frame();  // the routine sees it ended
    EXPECT_EQ(rows, 3u);
}
