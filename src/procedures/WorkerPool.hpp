// A small pool of threads for the scans and permutation counts: a batch of numbered tasks is
// spread over the workers, the calling thread being worker 0, and the call returns when every
// task has run. Which worker runs which task varies; callers merge per-worker results exactly.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zovek {

/// The processors in this process's affinity mask (at least 1).
std::size_t processorsOfAffinityMask();

/// "--threads", or one thread per processor of the affinity mask when it was not given.
std::size_t threadAmountOfRun();

class WorkerPool {
  public:
    /// Starts `workers` - 1 threads (at least none, at most `kMaxWorkers` - 1).
    explicit WorkerPool(std::size_t workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// More threads than this are never started, whatever was asked for.
    static constexpr std::size_t kMaxWorkers = 256;

    std::size_t workers() const { return threads_.size() + 1; }

    using Task = std::function<void(std::size_t worker, std::size_t task)>;
    /// Runs `task(worker, t)` once for every t below `tasks`. The first exception a task throws
    /// is thrown here once all workers have stopped; tasks not yet started are then skipped.
    void run(std::size_t tasks, const Task& task);

  private:
    void serve(std::size_t worker);
    void work(std::size_t worker);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::uint64_t batch_ = 0;
    bool stopping_ = false;
    std::size_t busy_ = 0;
    const Task* task_ = nullptr;
    std::size_t tasks_ = 0;
    std::exception_ptr error_;
    /// The next task number to hand out, taken without the lock and on a cache line of its
    /// own, so that handing out many small tasks costs the workers nothing of each other.
    alignas(64) std::atomic<std::size_t> next_{0};
};

}  // namespace zovek
