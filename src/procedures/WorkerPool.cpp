// The worker threads: each batch wakes them, they take task numbers one at a time from an
// atomic counter, and the last one to finish wakes the caller.
#include "procedures/WorkerPool.hpp"

#include <sched.h>

#include <algorithm>

#include "app/RunSettings.hpp"

namespace zovek {

std::size_t processorsOfAffinityMask() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // A mask that cannot be read, for instance because the kernel's is larger than `cpu_set_t`,
    // gives one processor.
    if (sched_getaffinity(0, sizeof(mask), &mask) != 0) return 1;
    return std::max(1, CPU_COUNT(&mask));
}

std::size_t threadAmountOfRun() {
    return settings.threadParam > 0 ? settings.threadParam : processorsOfAffinityMask();
}

WorkerPool::WorkerPool(std::size_t workers) {
    // The lower clamp comes before the subtraction, which would wrap on 0 workers: 0 and 1 give no
    // helpers, 8 gives 7, 1000 gives 255.
    const std::size_t helpers = std::min(std::max<std::size_t>(workers, 1), kMaxWorkers) - 1;
    threads_.reserve(helpers);
    for (std::size_t w = 1; w <= helpers; ++w) threads_.emplace_back([this, w] { serve(w); });
}

WorkerPool::~WorkerPool() {
    {
        // Set under the lock, so that a helper cannot test the flag, miss the notification and
        // then sleep forever.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::run(std::size_t tasks, const Task& task) {
    if (tasks == 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the address is kept; the caller's task stays alive because this call waits for
        // every helper.
        task_ = &task;
        tasks_ = tasks;
        next_ = 0;
        error_ = nullptr;
        // Every helper joins every batch, even one with fewer tasks than helpers, so none can
        // still be drawing numbers when the next batch resets `next_`.
        busy_ = threads_.size();
        ++batch_;
    }
    wake_.notify_all();
    work(0);
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        task_ = nullptr;
        error = error_;
    }
    if (error) std::rethrow_exception(error);
}

void WorkerPool::serve(std::size_t worker) {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Comparing batch numbers lets a helper that was not yet waiting still notice the
            // batch, and keeps it from serving one twice.
            wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
            if (stopping_) return;
            seen = batch_;
        }
        work(worker);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --busy_;
        }
        done_.notify_one();
    }
}

void WorkerPool::work(std::size_t worker) {
    // `task_` and `tasks_` were set under the lock before the batch woke this worker.
    for (;;) {
        // Relaxed order is enough: the atomic increment alone makes each number unique.
        const std::size_t t = next_.fetch_add(1, std::memory_order_relaxed);
        if (t >= tasks_) return;
        try {
            (*task_)(worker, t);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!error_) error_ = std::current_exception();
            // Pushes the counter to the end so that the workers draw no further tasks; those
            // already started still finish.
            next_.store(tasks_, std::memory_order_relaxed);
        }
    }
}

}  // namespace zovek
