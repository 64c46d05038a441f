// Jobs, database jobs and compression jobs driven from Lua.
#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <string>

#include "ManagerFixture.h"
#include "bind/BinderRegistry.h"
#include "bind/engine/EngineBindings.h"
#include "bind/LuaException.h"
#include "bind/LuaFrameLoop.h"
#include "bind/LuaState.h"
#include "shell/jobs/DatabaseManager.h"
#include "shell/app/Singleton.h"
#include "shell/jobs/JobsBindings.h"
#include "shell/update/GZipBindings.h"
#include "shell/update/GZipDecompresser.h"

namespace {

// Gives each test a Lua state with the engine, job and gzip binders, the two managers as globals,
// and a frame loop component that lets scripts await jobs while the test steps frames. state is
// declared after dir and so is destroyed first, before the folder that holds the scripts'
// database.
class JobsScripts : public jobstest::ManagerFixture {
protected:
    JobsScripts() {
        AppFacade::Instance().AddManager<DatabaseManager>(ManagerName::Database);
        bindings::BindEngine(state.L(), world);
        bindings::BinderRegistry reg;
        AddJobsBinders(reg);
        AddGZipBinders(reg);
        reg.BindAll(state.L());
        gameObject->AddComponent<bindings::LuaFrameLoop>(state);
        state["threads"] = threads;
        state["databases"] = Facade::GetManager<DatabaseManager>(ManagerName::Database);
        state["DB_PATH"] = (dir / "scripts.db").string();
    }

    // Steps frames until the script sets `done`, giving workers time between frames.
    bool RunUntilDone() {
        // Each poll runs one frame and then reads the flag. The scripts set done to false before
        // they start their coroutine and to true as its last step, so an assert that fails inside
        // the coroutine leaves the flag false and this returns false.
        return jobstest::Eventually([&] {
            RunFrames(1);
            return state["done"].As<bool>();
        });
    }

    // Returns the text of the Lua error, or the marker "no error" when the code ran through, so a
    // test can check both that a call failed and why.
    std::string Error(const std::string& code) {
        try {
            state.DoString(code);
        } catch (const bindings::LuaException& e) {
            return e.what();
        }
        return "no error";
    }

    testkit::TempDir dir{"cellars-jobs-lua"};
    bindings::LuaState state;
};

}  // namespace

TEST_F(JobsScripts, ScriptsBuildJobsByHandAndFinishThemThroughTheManager) {
    std::promise<void> release;
    // The worker blocks on the gate until the test opens it. That lets the script finish the job
    // by hand first and makes the worker's 1.0 the late outcome.
    auto gated = threads->SetJob([gate = release.get_future()]() mutable {
        gate.wait();
        return 1.0;
    });
    state["hostJob"] = gated;
    // The first half drives a job that no manager knows: Reset takes it from finished back to
    // running with no result. The second half goes through the manager, where cancelling an id
    // that was never handed out must not raise an error.
    state.DoString(R"lua(
        local job = ThreadJob.New(41)
        assert(job.JobID == 41 and job:MoveNext() and job.Current == nil and job.error == nil)
        job:SetResult("ready")
        assert(not job:MoveNext() and job.Current == "ready")
        job:Reset()
        assert(job:MoveNext() and job.Current == nil)
        job:SetError("broke")
        assert(not job:MoveNext() and job.error:find("broke", 1, true))

        -- A host job finished by hand: only the first outcome counts.
        threads:OnResultCallback(hostJob.JobID, 7)
        threads:OnErrorCallback(hostJob.JobID, "late")
        assert(not hostJob:MoveNext() and hostJob.Current == 7 and hostJob.error == nil)
        threads:CancelJob(12345)
    )lua");
    release.set_value();
    // Submitted once the gate is open; waiting for it gives the 1.0 of the gated job time to
    // arrive before the script looks at the result again.
    auto after = threads->SetJob([] {});
    ASSERT_TRUE(jobstest::Finishes(*after));
    state.DoString("assert(hostJob.Current == 7, 'the later outcome of the worker is dropped')");
    EXPECT_NE(Error("ThreadJob.New(1):SetResult({})"), "no error");
    EXPECT_NE(Error("ThreadJob.New(1):SetResult({})").find("a job result must be nil, a boolean, a number or a string, got table"),
              std::string::npos);
    // Jobs run on worker threads, and a Lua state must not be run by two threads at once. The call
    // itself raises the error, so no job is left behind to poll.
    const std::string refused = Error("threads:SetJob(function() return 1 end)");
    EXPECT_NE(refused.find("a Lua function cannot be a job"), std::string::npos) << refused;
}

TEST_F(JobsScripts, CompressionJobsAreAwaitedFromCoroutines) {
    // The payload is 12 * 5000 + 2 = 60002 bytes and ends in a zero byte and a 255, so it only
    // survives if strings cross as counted bytes. A failed decompression does not raise an error
    // in the coroutine: await returns the job, and the script reads error from it.
    state.DoString(R"lua(
        done = false
        local payload = string.rep("cellar door ", 5000) .. "\0\255"
        bind.start(function()
            local z = bind.await(GZipCompresser.Instance:CompressAsync(payload))
            assert(z.error == nil, z.error)
            local back = bind.await(GZipDecompresser.New():DecompressAsync(z.Current))
            assert(back.Current == payload, "round trip through two jobs")
            assert(GZipDecompresser.Instance:Decompress(GZipCompresser.Instance:Compress("")) == "")
            local bad = bind.await(GZipDecompresser.Instance:DecompressAsync("not gzip at all!!!!"))
            badError, badCurrent = bad.error, bad.Current
            done = true
        end)
    )lua");
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(state["badError"].As<std::string>(), "gzip: not gzip data (bad magic bytes)");
    EXPECT_TRUE(state["badCurrent"].IsNil());
    // The direct call has no job to carry the failure, so the same message arrives as a Lua error.
    const std::string direct = Error("GZipDecompresser.Instance:Decompress('junk')");
    EXPECT_NE(direct.find("gzip: not gzip data"), std::string::npos) << direct;
}

// Huge counts mean no practical limit; NaN, infinities and negative counts
// are refused and leave the limit as it was, so decompression keeps working.
TEST_F(JobsScripts, OutputLimitFromScriptsClampsHugeCountsAndRefusesNonsense) {
    // The script's Instance is this same object, and its limit outlasts the test, so the old value
    // is kept here and put back at the end.
    GZipDecompresser& shared = Singleton<GZipDecompresser>::Instance();
    const std::size_t before = shared.OutputLimit();
    state.DoString(R"lua(
        z = GZipCompresser.Instance:Compress(string.rep("x", 5000))
        d = GZipDecompresser.Instance
    )lua");
    struct Held {
        const char* value;
        std::size_t limit;
    };
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    // With a 64-bit size_t, 2^64 is one more than the maximum and clamps to it. 2^64 - 2048 is the
    // largest double below that and must convert exactly: kMax - 2047 is the same number. 5000.9
    // loses its fraction, and 0 is accepted.
    for (const Held& c : {Held{"1e300", kMax}, Held{"2^64", kMax}, Held{"2^64 - 2048", kMax - 2047},
                          Held{"5000.9", 5000}, Held{"0", 0}}) {
        state.DoString(std::string("d.OutputLimit = ") + c.value);
        EXPECT_EQ(shared.OutputLimit(), c.limit) << c.value;
    }
    // 6000 leaves room for the 5000 bytes that z unpacks to, so the final Decompress succeeds as
    // long as the refused values left the limit alone. In Lua 1/0 is infinity and 0/0 is NaN.
    shared.SetOutputLimit(6000);
    for (const char* value : {"1/0", "-1/0", "0/0", "-1"}) {
        const std::string error = Error(std::string("d.OutputLimit = ") + value);
        EXPECT_NE(error.find("OutputLimit must be a finite number of bytes, 0 or more"), std::string::npos)
            << value << ": " << error;
        EXPECT_EQ(shared.OutputLimit(), 6000u) << value;
    }
    state.DoString(R"lua(assert(#d:Decompress(z) == 5000))lua");
    shared.SetOutputLimit(before);
}

TEST_F(JobsScripts, QueryRowsReachScriptsTypedAsStored) {
    // Awaiting a database job returns that job, with the rows in Current and a failure in
    // threadJob.error. queuedCurrent is read before the await, when the query has no rows to show.
    // No insert sets note, so it is NULL in both rows.
    state.DoString(R"lua(
        done = false
        db = SqliteDatabase.New(DB_PATH)
        db:ExecuteNonQuery("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, weight REAL, icon BLOB, note)")
        bind.start(function()
            bind.await(databases:StartExecuteNonQuery(db, "INSERT INTO items(name, weight, icon) VALUES (?, ?, X'00FF10')",
                                                      { "it's a \"sword\"", 2.5 }))
            bind.await(databases:StartExecuteNonQuery(db, "INSERT INTO items(name, weight) VALUES ('shield', 7)"))
            local failed = bind.await(databases:StartExecuteNonQuery(db, "INSERT INTO nowhere VALUES (1)"))
            failedError, failedCurrent = failed.threadJob.error, failed.Current
            local query = databases:StartExecuteQuery(db, "SELECT id, name, weight, icon, note FROM items WHERE id >= ? ORDER BY id", { 1 })
            queuedCurrent = query.Current
            result = bind.await(query).Current
            done = true
        end)
    )lua");
    ASSERT_TRUE(RunUntilDone());
    EXPECT_NE(state["failedError"].As<std::string>().find("no such table: nowhere"), std::string::npos);
    EXPECT_TRUE(state["failedCurrent"].IsNil());
    EXPECT_TRUE(state["queuedCurrent"].IsNil());
    // Rows count from 1, as Lua tables do. X'00FF10' comes back as the bytes 0, 255 and 16, and
    // the 7 stored in the REAL column still compares equal to 7.
    state.DoString(R"lua(
        assert(table.concat(result.Columns, ",") == "id,name,weight,icon,note")
        assert(#result.Rows == 2)
        local a, b = result.Rows[1], result.Rows[2]
        assert(type(a.id) == "number" and a.id == 1)
        assert(a.name == "it's a \"sword\"" and a.weight == 2.5)
        assert(a.icon == "\0\255\16" and #a.icon == 3, "a blob arrives as a byte string")
        assert(a.note == nil and b.icon == nil, "NULL arrives as nil")
        assert(b.name == "shield" and b.weight == 7)

        -- The connection also answers directly, with the same shapes.
        local direct = db:ExecuteQuery("SELECT count(*) AS n FROM items WHERE name = ?", { "shield" })
        assert(direct.Rows[1].n == 1)
        assert(db:ExecuteNonQuery("UPDATE items SET note = ? WHERE id = ?", { "x", 2 }) == 1)
    )lua");
    // A table is not a value SQLite can store, so binding fails; the message numbers values from
    // 1.
    const std::string bad = Error("db:ExecuteQuery('SELECT ?', { {} })");
    EXPECT_NE(bad.find("statement value #1 cannot be bound: table"), std::string::npos) << bad;
    // Called directly, a failing statement raises a Lua error, whereas the job above kept its
    // failure for the script to read.
    const std::string sqlError = Error("db:ExecuteQuery('SELEC 1')");
    EXPECT_NE(sqlError.find("syntax error"), std::string::npos) << sqlError;
}
