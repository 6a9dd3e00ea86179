#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/arithmetic.h"
#include "base/thread.h"

namespace kov {
namespace {

constexpr size_t UNLIMITED = std::numeric_limits<size_t>::max();
thread_local size_t thread_limit = UNLIMITED;

/// A thread that has slept takes tens of microseconds or more to wake on some systems, virtual machines most, and a
/// proof runs some fifty loops one after another. So a thread first waits this long awake, for the next loop or for
/// its helpers, before it sleeps.
constexpr auto STAY_AWAKE = std::chrono::milliseconds(1);

/// Waits awake until `done` holds or STAY_AWAKE has passed.
template <typename Done>
void wait_awake(const Done& done) {
    const auto end = std::chrono::steady_clock::now() + STAY_AWAKE;
    while (!done() && std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 64; ++i) {
#if defined(__x86_64__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }
    }
}

size_t processor_count() {
    static const size_t count = std::max(1u, std::thread::hardware_concurrency());
    return count;
}

/// One running loop. It lives on the stack of its caller, who waits for every helper to leave it.
class Loop {
public:
    Loop(size_t count, const std::function<void(size_t)>& body) : count_(count), body_(body) {}

    void work() {
        for (size_t index = next_++; index < count_; index = next_++) {
            try {
                body_(index);
            } catch (...) {
                stop_at(index);
            }
        }
    }

    void rethrow_failure() const {
        if (failure_) std::rethrow_exception(failure_);
    }

    // Changed under the pool's mutex. Once the loop is closed, `helpers` only falls, and its caller reads it without.
    size_t open_seats = 0;
    std::atomic<size_t> helpers = 0;

private:
    void stop_at(size_t index) {
        next_ = count_;
        const std::lock_guard lock(failure_mutex_);
        if (failure_ && failed_index_ < index) return;
        failure_ = std::current_exception();
        failed_index_ = index;
    }

    const size_t count_;
    const std::function<void(size_t)>& body_;
    std::atomic<size_t> next_ = 0;
    std::mutex failure_mutex_;
    std::exception_ptr failure_;
    size_t failed_index_ = 0;
};

class Pool {
public:
    Pool() {
        // Callers work on their own loops, so a worker that cannot start costs only speed.
        for (size_t i = 1; i < processor_count(); ++i) {
            if (auto worker = start_thread([this](const std::stop_token&) { serve(); })) worker->detach();
        }
    }

    void run(Loop& loop, size_t seats) {
        std::unique_lock lock(mutex_);
        loop.open_seats = seats;
        open_loops_.push_back(&loop);
        open_count_ = open_loops_.size();
        lock.unlock();
        loop_opened_.notify_all();

        loop.work();

        lock.lock();
        std::erase(open_loops_, &loop);
        open_count_ = open_loops_.size();
        if (loop.helpers != 0) {
            lock.unlock();
            wait_awake([&] { return loop.helpers == 0; });
            lock.lock();
        }
        helper_left_.wait(lock, [&] { return loop.helpers == 0; });
    }

private:
    [[noreturn]] void serve() {
        std::unique_lock lock(mutex_);
        // Only a thread that has just helped waits awake: one that has not is not needed in a hurry.
        bool helped = false;
        for (;;) {
            if (helped && open_loops_.empty()) {
                lock.unlock();
                wait_awake([&] { return open_count_.load(std::memory_order_relaxed) != 0; });
                lock.lock();
            }
            helped = false;
            loop_opened_.wait(lock, [&] { return !open_loops_.empty(); });
            Loop& loop = *open_loops_.front();
            ++loop.helpers;
            if (--loop.open_seats == 0) std::erase(open_loops_, &loop);
            open_count_ = open_loops_.size();
            lock.unlock();

            loop.work();
            helped = true;

            lock.lock();
            std::erase(open_loops_, &loop);
            open_count_ = open_loops_.size();
            if (--loop.helpers == 0) helper_left_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable loop_opened_;
    std::condition_variable helper_left_;
    std::vector<Loop*> open_loops_;
    /// How many loops have open seats. Changed under the mutex; threads waiting awake read it without.
    std::atomic<size_t> open_count_ = 0;
};

Pool& pool() {
    // Never destroyed: other threads may still be inside a loop when the process exits.
    static Pool* const instance = std::make_unique<Pool>().release();
    return *instance;
}

}  // namespace

size_t worker_count() {
    return std::min(processor_count(), thread_limit);
}

void parallel_for(size_t count, const std::function<void(size_t)>& body) {
    const size_t threads = std::min(count, worker_count());
    Loop loop(count, body);
    if (threads > 1) {
        pool().run(loop, threads - 1);
    } else {
        loop.work();
    }
    loop.rethrow_failure();
}

void parallel_chunks(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& body) {
    parallel_for(div_ceil(count, chunk), [&](size_t i) { body(i * chunk, std::min(count, (i + 1) * chunk)); });
}

WorkerLimit::WorkerLimit(size_t threads) : previous_(std::exchange(thread_limit, std::max<size_t>(threads, 1))) {}

WorkerLimit::~WorkerLimit() {
    thread_limit = previous_;
}

}  // namespace kov
