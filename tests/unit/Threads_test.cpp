// Threads of the fast engine: the worker pool runs every task of a batch exactly once and hands
// a task's error back to the caller; the default thread count follows the affinity mask; and
// "--threads" on the command line.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <vector>

#include "app/CommandLine.hpp"
#include "app/RunSettings.hpp"
#include "app/ZovekError.hpp"
#include "procedures/WorkerPool.hpp"

namespace zovek {
namespace {

// Counts each run twice, by task and by worker, so a task that is skipped, repeated or run under a
// wrong worker index shows up. The counters are atomic because tasks may run at the same time.
TEST(WorkerPool, RunsEveryTaskOnceOnItsWorkers) {
    for (std::size_t workers : {1u, 2u, 5u}) {
        WorkerPool pool(workers);
        EXPECT_EQ(pool.workers(), workers);
        // The batch sizes cover an empty batch, batches smaller than the pool (1 and 3 tasks for 5
        // workers) and one far larger.
        for (std::size_t tasks : {0u, 1u, 3u, 200u}) {
            std::vector<std::atomic<int>> runs(tasks);
            std::vector<std::atomic<int>> perWorker(workers);
            pool.run(tasks, [&](std::size_t worker, std::size_t t) {
                ++runs[t];
                // The worker index has to stay below workers, since it selects a slot here without
                // a bounds check.
                ++perWorker[worker];
            });
            for (std::size_t t = 0; t < tasks; ++t) EXPECT_EQ(runs[t], 1) << t;
            int total = 0;
            for (const std::atomic<int>& n : perWorker) total += n;
            EXPECT_EQ(total, static_cast<int>(tasks));
        }
    }
    // A request above the limit is cut down to kMaxWorkers rather than refused.
    EXPECT_EQ(WorkerPool(100000).workers(), WorkerPool::kMaxWorkers);
}

TEST(WorkerPool, HandsTheErrorOfATaskToTheCaller) {
    for (std::size_t workers : {1u, 3u}) {
        WorkerPool pool(workers);
        std::atomic<int> started{0};
        EXPECT_THROW(pool.run(1000,
                              [&](std::size_t, std::size_t t) {
                                  ++started;
                                  if (t == 10) throw ZovekError("ERROR! task 10");
                              }),
                     ZovekError);
        // A single worker takes the tasks in order and stops at the failing one.
        if (workers == 1) {
            // Tasks 0 to 10 have started, which makes 11. With three workers the count is not
            // fixed, because others may have begun later tasks before the error is noticed.
            EXPECT_EQ(started, 11);
        }
        // The pool is still usable afterwards.
        std::atomic<int> runs{0};
        pool.run(50, [&](std::size_t, std::size_t) { ++runs; });
        EXPECT_EQ(runs, 50);
    }
}

TEST(WorkerPool, DefaultFollowsTheAffinityMask) {
    // threadParam must be back at 0 here, or an explicit thread count would hide the default taken
    // from the mask.
    settings = RunSettings{};
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(processorsOfAffinityMask(), static_cast<std::size_t>(CPU_COUNT(&original)));

    // Restricted to a single processor, the default is one thread.
    int first = 0;
    while (!CPU_ISSET(first, &original)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(threadAmountOfRun(), 1u);
    settings.threadParam = 6;
    EXPECT_EQ(threadAmountOfRun(), 6u) << "--threads wins over the mask";
    // The mask outlives the test and is inherited by new threads, so it is put back for whatever
    // runs next in this process.
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    settings = RunSettings{};
}

TEST(ThreadsOption, AtLeastOne) {
    const std::vector<std::string> base = {
        "--maxT",   "--sequential", "-d", "2",  "--binary", "--hlo-mode", "--one-cell-approach",
        "--h-vs-l", "-n",           "10", "-p", "99"};
    struct Case {
        const char* value;
        unsigned threads;  ///< 0: refused
    };
    for (const Case& c :
         {Case{"4", 4}, Case{"1", 1}, Case{"0", 0}, Case{"-3", 0}, Case{"many", 0}}) {
        // Starting from fresh settings keeps the thread count of the previous case from satisfying
        // the check of this one.
        settings = RunSettings{};
        std::vector<std::string> args = base;
        args.insert(args.end(), {"--threads", c.value, "data.txt"});
        if (c.threads == 0) {
            try {
                readAnalysisCommandLine(args);
                // Records the failure without throwing, so the remaining values are still tried.
                ADD_FAILURE() << c.value << " accepted";
            } catch (const ZovekError& error) {
                EXPECT_STREQ(error.what(), "ERROR! The --threads option must be at least 1");
            }
        } else {
            readAnalysisCommandLine(args);
            EXPECT_EQ(settings.threadParam, c.threads);
        }
    }
    settings = RunSettings{};
    readAnalysisCommandLine({"--maxT", "--sequential", "-d", "2", "--binary", "--hlo-mode",
                             "--one-cell-approach", "--h-vs-l", "-n", "10", "-p", "99",
                             "data.txt"});
    // Zero stands for an absent option, so an explicit "--threads 0" could not be told apart from
    // it if it were accepted.
    EXPECT_EQ(settings.threadParam, 0u) << "not given: the affinity mask decides";
    settings = RunSettings{};
}

}  // namespace
}  // namespace zovek
