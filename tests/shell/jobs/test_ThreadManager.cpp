/*
 * Runs work on background threads and checks what comes back through the shared job handle. SetJob
 * returns a ThreadJob at once; the tests poll its MoveNext until it answers false, then read the
 * value or the error. Promises serve as gates that hold a worker inside a job while the test
 * cancels it or finishes it by hand, and a second job sent afterwards marks when an earlier one is
 * through. The last parts check the text made from exceptions, a routine suspended on a job, and
 * the move-only callable UniqueFunction.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "testkit/EngineFixture.h"
#include "testkit/LogCapture.h"
#include "shell/jobs/ExceptionText.h"
#include "shell/jobs/ThreadManager.h"
#include "shell/jobs/UniqueFunction.h"

using namespace std::chrono_literals;

namespace {

// Bounded wait for something another thread does.
template <class Pred>
bool Eventually(Pred pred, std::chrono::milliseconds limit = 5s) {
    // The steady clock keeps the limit unaffected by changes to the system time. The predicate is
    // tested before the deadline, so a condition that already holds succeeds even with a limit of
    // zero.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(100us);
    }
    return true;
}

// MoveNext answers true while the job is unfinished, hence the negation. A handle that never
// finishes, such as a cancelled one, costs the full five seconds and then gives false.
bool Finishes(const ThreadJob& job) {
    return Eventually([&] { return !job.MoveNext(); });
}

}  // namespace

TEST(ThreadManager, IdsStartAtZeroAndGrowByOne) {
    ThreadManager threads(2);
    auto a = threads.SetJob([] {});
    auto b = threads.SetJob([] { return 1; });
    EXPECT_EQ(a->JobID(), 0);
    EXPECT_EQ(b->JobID(), 1);
    EXPECT_TRUE(Finishes(*a) && Finishes(*b));
}

TEST(ThreadManager, JobDoneBeforeFirstPollAnswersFalseAtOnce) {
    ThreadManager threads(2);
    auto job = threads.SetJob([] { return std::string("done"); });
    // Waiting on the table's count instead of the handle leaves the handle unpolled, so the
    // MoveNext below really is the first poll.
    ASSERT_TRUE(Eventually([&] { return threads.JobCount() == 0; }));
    EXPECT_FALSE(job->MoveNext());
    EXPECT_FALSE(job->IsRunning());
    EXPECT_EQ(*job->ResultAs<std::string>(), "done");
}

TEST(ThreadManager, ActionJobFinishesWithNothing) {
    ThreadManager threads(2);
    std::atomic<bool> ran{false};
    auto job = threads.SetJob([&] { ran = true; });
    ASSERT_TRUE(Finishes(*job));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(job->Error());
    EXPECT_EQ(job->Current(), nullptr);
}

TEST(ThreadManager, FunctionResultIsSharedNotCopied) {
    ThreadManager threads(2);
    auto payload = std::make_unique<std::vector<std::uint8_t>>(1000, std::uint8_t{7});  // move-only work
    // The lambda owns a unique_ptr and so cannot be copied; this compiles only if the work is
    // moved all the way to the worker.
    auto job = threads.SetJob([p = std::move(payload)] { return *p; });
    ASSERT_TRUE(Finishes(*job));
    auto bytes = job->ResultAs<std::vector<std::uint8_t>>();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->size(), 1000u);
    // Equal addresses from two calls show that both pointers refer to one stored result, not to
    // two copies.
    EXPECT_EQ(bytes.get(), job->ResultAs<std::vector<std::uint8_t>>().get());
    EXPECT_EQ(job->ResultAs<std::string>(), nullptr);  // another type
}

TEST(ThreadManager, ThrowingJobIsLoggedOnceAndFinishesWithItsError) {
    testkit::LogCapture log;
    ThreadManager threads(2);
    // The body only throws, so without the explicit int the lambda would return void and count as
    // an action job.
    auto job = threads.SetJob([]() -> int { throw std::runtime_error("disk full"); });
    ASSERT_TRUE(Finishes(*job));
    EXPECT_EQ(job->Current(), nullptr);
    ASSERT_TRUE(job->Error());
    EXPECT_EQ(job->ErrorText(), "disk full");
    EXPECT_EQ(log.Count(engine::LogType::Error, "Job Exception: disk full"), 1);
    // Counting errors of whatever text as well catches a second line with different wording, which
    // the count above would miss.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_EQ(threads.JobCount(), 0u);
}

TEST(ThreadManager, CancelledJobRunsToItsEndAndStaysRunning) {
    ThreadManager threads(1);  // one worker: a later job ends after the first one's delivery
    std::promise<void> release;
    std::atomic<bool> workEnded{false};
    auto job = threads.SetJob([&, gate = release.get_future()]() mutable {
        gate.wait();
        workEnded = true;
        return 5;
    });
    // The gate is still shut, so the job cannot have finished. Its table entry goes at once, while
    // the work itself is left to run.
    threads.CancelJob(job->JobID());
    EXPECT_EQ(threads.JobCount(), 0u);
    release.set_value();
    auto after = threads.SetJob([] {});
    ASSERT_TRUE(Finishes(*after));
    EXPECT_TRUE(workEnded);
    // The work returned 5, but no outcome reached the cancelled handle: it still reports running
    // and holds no result.
    EXPECT_TRUE(job->MoveNext());
    EXPECT_EQ(job->Current(), nullptr);

    threads.CancelJob(12345);  // unknown id: nothing happens
    threads.CancelJob(job->JobID());
    EXPECT_EQ(threads.JobCount(), 0u);
}

TEST(ThreadManager, ResetRunsAgainWithoutResultButKeepsError) {
    ThreadManager threads(2);
    auto ok = threads.SetJob([] { return 3; });
    auto bad = threads.SetJob([]() -> int { throw std::logic_error("no"); });
    ASSERT_TRUE(Finishes(*ok) && Finishes(*bad));
    ok->Reset();
    bad->Reset();
    // Both jobs were already delivered, so no worker will finish these handles a second time. The
    // result is gone after Reset, but the error text survives it.
    EXPECT_TRUE(ok->MoveNext());
    EXPECT_EQ(ok->Current(), nullptr);
    EXPECT_TRUE(bad->MoveNext());
    EXPECT_EQ(bad->ErrorText(), "no");
    ok->SetResult(4);  // only a caller finishes a reset handle now
    EXPECT_FALSE(ok->MoveNext());
    EXPECT_EQ(*ok->ResultAs<int>(), 4);
}

TEST(ThreadManager, OnlyTheFirstOutcomeCounts) {
    ThreadManager threads(2);
    std::promise<void> release;
    auto job = threads.SetJob([gate = release.get_future()]() mutable {
        gate.wait();
        return 2;
    });
    // A script finishes the job by hand before the worker does.
    threads.OnResultCallback(job->JobID(), 1);
    release.set_value();
    EXPECT_FALSE(job->MoveNext());
    // By now the handle holds 1. The worker's own 2, this 3 and the late error must all leave that
    // first outcome in place.
    threads.OnResultCallback(job->JobID(), 3);
    threads.OnErrorCallback(job->JobID(), std::make_exception_ptr(std::runtime_error("late")));
    auto after = threads.SetJob([] {});
    ASSERT_TRUE(Finishes(*after));
    EXPECT_EQ(*job->ResultAs<int>(), 1);
    EXPECT_FALSE(job->Error());
}

TEST(ThreadManager, ManyJobsFromSeveralThreadsAllDeliverTheirOwnResult) {
    ThreadManager threads(4);
    constexpr int perThread = 500;
    std::vector<std::vector<std::shared_ptr<ThreadJob>>> jobs(3);
    {
        // The jthreads join at the end of this block, so the lists are complete before they are
        // read. Each submitter appends only to its own jobs[t], which is why the lists need no
        // lock.
        std::vector<std::jthread> submitters;
        for (int t = 0; t < 3; ++t)
            submitters.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i) jobs[t].push_back(threads.SetJob([v = t * perThread + i] { return v; }));
            });
    }
    // With 3 submitters of 500 jobs the ids must fall in 0 to 1499. Being in range and never
    // repeated, they use every number exactly once.
    std::vector<bool> seenIds(3 * perThread, false);
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < perThread; ++i) {
            const auto& job = jobs[t][i];
            ASSERT_TRUE(Finishes(*job));
            EXPECT_EQ(*job->ResultAs<int>(), t * perThread + i);
            ASSERT_GE(job->JobID(), 0);
            ASSERT_LT(job->JobID(), 3 * perThread);
            EXPECT_FALSE(seenIds[job->JobID()]) << "id given twice";
            seenIds[job->JobID()] = true;
        }
    EXPECT_EQ(threads.JobCount(), 0u);
}

// Workers that finish while the table is busy leave their outcomes for the
// lock's holder; a burst far larger than their rings, with cancels and a
// looker taking the lock in between, must still deliver every outcome.
TEST(ThreadManager, BurstWithCancelsAndLookersDeliversEveryOutcome) {
    ThreadManager threads(2);
    constexpr int kJobs = 20'000;
    std::vector<std::shared_ptr<ThreadJob>> jobs;
    jobs.reserve(kJobs);
    std::atomic<bool> submitting{true};
    // Declared after the manager and the flag, so it is joined before either is destroyed.
    std::jthread looker([&] {
        while (submitting) threads.JobCount();
    });
    for (int i = 0; i < kJobs; ++i) {
        jobs.push_back(threads.SetJob([i] { return i; }));
        // At i = 9 this cancels job 4, at i = 19 job 14, and so on. The target is five submissions
        // old, so it may be queued, running or already finished.
        if (i % 10 == 9) threads.CancelJob(jobs[i - 5]->JobID());
    }
    // The looker's loop watches only this flag; if it stayed true, the join in the jthread's
    // destructor would never return.
    submitting = false;
    for (int i = 0; i < kJobs; ++i) {
        if (i % 10 == 4) continue;  // cancelled: may or may not have finished first
        ASSERT_TRUE(Finishes(*jobs[i])) << "job " << i;
        ASSERT_EQ(*jobs[i]->ResultAs<int>(), i);
    }
    EXPECT_TRUE(Eventually([&] { return threads.JobCount() == 0; }));
}

TEST(ThreadManager, DestroyingTheManagerLetsRunningWorkFinish) {
    std::atomic<bool> firstDone{false}, secondRan{false};
    std::promise<void> started;
    std::shared_ptr<ThreadJob> queued;
    {
        ThreadManager threads(1);
        threads.SetJob([&] {
            started.set_value();
            std::this_thread::sleep_for(20ms);
            firstDone = true;
        });
        queued = threads.SetJob([&] { secondRan = true; });
        // The first job must be running before the block ends, so that the manager's destructor
        // meets work in progress and not just a queue.
        started.get_future().wait();
    }
    EXPECT_TRUE(firstDone);
    // Work still queued at shutdown is dropped, and its handle simply never finishes.
    EXPECT_EQ(queued->MoveNext(), !secondRan.load());
}

struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(ExceptionText, NamesOurOwnTypesButNoLibraryTypeAndFollowsNestedCauses) {
    struct Case {
        std::exception_ptr e;
        std::string logged;  // ExceptionText
        std::string shown;   // ExceptionMessage
    };
    std::exception_ptr nested, ownNested;
    try {
        try {
            throw std::out_of_range("row 3");
        } catch (...) {
            // throw_with_nested stores the exception being handled at that moment, so it has to be
            // called inside the catch block of the inner one.
            std::throw_with_nested(std::runtime_error("query failed"));
        }
    } catch (...) {
        nested = std::current_exception();
    }
    try {
        try {
            throw TableError("no such table: t");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("load failed"));
        }
    } catch (...) {
        ownNested = std::current_exception();
    }
    // The log text prefixes TableError with its type name, while the shown text leaves it out;
    // std::runtime_error is named in neither. A thrown int carries no message, so its type stands
    // in for one, and a null pointer gives empty text.
    const Case cases[] = {
        {std::make_exception_ptr(std::invalid_argument("bad")), "bad", "bad"},
        {std::make_exception_ptr(TableError("no such table: t")), "TableError: no such table: t", "no such table: t"},
        {nested, "query failed; caused by: row 3", "query failed; caused by: row 3"},
        {ownNested, "load failed; caused by: TableError: no such table: t", "load failed; caused by: no such table: t"},
        {std::make_exception_ptr(42), "exception of type int", "exception of type int"},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExceptionText(c.e), c.logged);
        EXPECT_EQ(ExceptionMessage(c.e), c.shown);
    }
}

namespace {

using ThreadJobRoutines = testkit::EngineFixture;
struct Host : engine::Behaviour {};

// The handle is taken by value so that the routine's frame keeps the job alive while suspended.
// `seen` is a reference, so the caller's variable must outlive the routine.
engine::Routine<> AwaitJob(std::shared_ptr<ThreadJob> job, int& seen) {
    co_await job;
    seen = *job->ResultAs<int>();
}

}  // namespace

TEST_F(ThreadJobRoutines, RoutineStaysSuspendedUntilTheJobHasFinished) {
    ThreadManager threads(2);
    std::promise<void> release;
    auto job = threads.SetJob([gate = release.get_future()]() mutable {
        gate.wait();
        return 9;
    });
    int seen = 0;
    world.CreateSceneObject("H")->AddComponent<Host>()->StartRoutine(AwaitJob(job, seen));
    RunFrames(3);
    EXPECT_EQ(seen, 0);
    release.set_value();
    // The job has to be finished before the next frame runs, since only a single frame is then
    // allowed for the routine to resume.
    ASSERT_TRUE(Finishes(*job));
    RunFrames(1);
    EXPECT_EQ(seen, 9);
}

namespace {

// A callable of a chosen size that keeps `alive` referenced while it exists.
template <std::size_t N>
struct Sized {
    std::shared_ptr<int> alive;
    std::array<char, N> pad{};
    // Mixes the shared value with the size, so a call after several moves shows that both members
    // arrived intact: 1 + 8 = 9 for the small callable, 257 for the large one.
    int operator()() const { return *alive + static_cast<int>(pad.size()); }
};

// Uses the reference count as a probe: 2 means exactly one callable holds `alive` besides the
// local pointer, 1 means none does.
template <std::size_t N>
void CheckStoredCallable() {
    auto alive = std::make_shared<int>(1);
    {
        UniqueFunction<int()> f(Sized<N>{alive});
        EXPECT_EQ(alive.use_count(), 2);
        UniqueFunction<int()> g(std::move(f));
        EXPECT_FALSE(f);
        EXPECT_EQ(g(), 1 + static_cast<int>(N));
        UniqueFunction<int()> h;
        h = std::move(g);
        EXPECT_EQ(alive.use_count(), 2) << "moves must neither copy nor drop the callable";
        h = UniqueFunction<int()>([] { return 0; });
        EXPECT_EQ(alive.use_count(), 1) << "assignment destroys the old callable";
        // Filled again so that the end of the block destroys a wrapper that owns something.
        h = Sized<N>{alive};
    }
    EXPECT_EQ(alive.use_count(), 1) << "destruction releases the callable once";
}

}  // namespace

TEST(UniqueFunction, InlineAndHeapCallablesMoveAndDieExactlyOnce) {
    CheckStoredCallable<8>();    // stored in place
    CheckStoredCallable<256>();  // too large: on the heap
}
