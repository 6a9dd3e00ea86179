#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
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

/// The threads that work on an outermost loop and on the loops nested in it. A helper joins one of its loops only
/// while the team has room, so that a limit holds for the whole of a computation and not for each of its loops alone;
/// a helper that leaves one of them may join another. Its count is guarded by the pool's mutex.
class Team {
public:
    explicit Team(size_t size) : size_(size) {}

    size_t size() const { return size_; }

    bool has_room() const { return busy_ < size_; }
    void join() { ++busy_; }
    void leave() { --busy_; }

private:
    const size_t size_;
    /// The thread that started the outermost loop, and the helpers in its loops.
    size_t busy_ = 1;
};

/// The team of the loop this thread is working on, if any.
thread_local Team* current_team = nullptr;

/// One running loop. It lives on the stack of its caller, who waits for every helper to leave it.
class Loop {
public:
    Loop(size_t count, const std::function<void(size_t)>& body, Team& team) : count_(count), body_(body), team_(team) {}

    /// Works on the loop as one of its team, to which the loops that its body starts belong too.
    void help() {
        Team* const own = std::exchange(current_team, &team_);
        for (size_t index = next_++; index < count_; index = next_++) {
            try {
                body_(index);
            } catch (...) {
                stop_at(index);
            }
        }
        current_team = own;
    }

    void rethrow_failure() const {
        if (failure_) std::rethrow_exception(failure_);
    }

    Team& team() const { return team_; }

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
    Team& team_;
    std::atomic<size_t> next_ = 0;
    std::mutex failure_mutex_;
    std::exception_ptr failure_;
    size_t failed_index_ = 0;
};

/// A worker of the pool. Its fields are guarded by the pool's mutex, except that a worker waiting awake reads `loop`.
/// Each has a cache line of its own, so that calling one does not disturb another that waits awake.
struct alignas(64) Helper {
    std::condition_variable called;
    std::atomic<Loop*> loop = nullptr;
};

/// Idle workers stand on a stack, and a loop calls the most recent first: those are still awake, on processors that
/// are still warm. So a run of loops limited to a few threads keeps to the same few while the others sleep; on a
/// virtual machine, a processor that was left idle for long takes far longer to wake.
class Pool {
public:
    Pool() {
        // Callers work on their own loops, so a worker that cannot start costs only speed.
        for (size_t i = 1; i < processor_count(); ++i) {
            Helper& helper = helpers_.emplace_back();
            if (auto worker = start_thread([this, &helper](const std::stop_token&) { serve(helper); })) {
                worker->detach();
            }
        }
    }

    void run(Loop& loop, size_t seats) {
        std::vector<Helper*> called;
        std::unique_lock lock(mutex_);
        while (seats != 0 && !idle_.empty() && loop.team().has_room()) {
            Helper* const helper = idle_.back();
            idle_.pop_back();
            seat(*helper, loop);
            --seats;
            called.push_back(helper);
        }
        // Seats that no idle worker could take stay open for one that finishes elsewhere.
        loop.open_seats = seats;
        if (seats != 0) open_loops_.push_back(&loop);
        lock.unlock();
        for (Helper* helper : called) helper->called.notify_one();

        loop.help();

        lock.lock();
        std::erase(open_loops_, &loop);
        if (loop.helpers != 0) {
            lock.unlock();
            wait_awake([&] { return loop.helpers == 0; });
            lock.lock();
        }
        helper_left_.wait(lock, [&] { return loop.helpers == 0; });
    }

private:
    [[noreturn]] void serve(Helper& helper) {
        std::unique_lock lock(mutex_);
        idle_.push_back(&helper);
        helper.called.wait(lock, [&] { return helper.loop != nullptr; });
        for (;;) {
            Loop& loop = *helper.loop;
            lock.unlock();
            loop.help();
            lock.lock();
            helper.loop = nullptr;
            loop.team().leave();
            if (--loop.helpers == 0) helper_left_.notify_all();

            if (take_open_seat(helper)) continue;
            idle_.push_back(&helper);
            // A thread that has just helped waits awake first: the next loop is likely to follow soon.
            lock.unlock();
            wait_awake([&] { return helper.loop.load(std::memory_order_acquire) != nullptr; });
            lock.lock();
            helper.called.wait(lock, [&] { return helper.loop != nullptr; });
        }
    }

    void seat(Helper& helper, Loop& loop) {
        loop.team().join();
        ++loop.helpers;
        helper.loop = &loop;
    }

    /// Seats the helper at the first open loop whose team has room, if there is one.
    bool take_open_seat(Helper& helper) {
        const auto open = std::ranges::find_if(open_loops_, [](const Loop* loop) { return loop->team().has_room(); });
        if (open == open_loops_.end()) return false;
        Loop& loop = **open;
        seat(helper, loop);
        if (--loop.open_seats == 0) open_loops_.erase(open);
        return true;
    }

    std::mutex mutex_;
    std::condition_variable helper_left_;
    std::deque<Helper> helpers_;
    std::vector<Helper*> idle_;
    std::vector<Loop*> open_loops_;
};

Pool& pool() {
    // Never destroyed: other threads may still be inside a loop when the process exits.
    static Pool* const instance = std::make_unique<Pool>().release();
    return *instance;
}

}  // namespace

size_t worker_count() {
    const size_t limit = std::min(processor_count(), thread_limit);
    return current_team != nullptr ? std::min(limit, current_team->size()) : limit;
}

void parallel_for(size_t count, const std::function<void(size_t)>& body) {
    const size_t workers = worker_count();
    std::optional<Team> own_team;
    Team& team = current_team != nullptr ? *current_team : own_team.emplace(workers);
    const size_t threads = std::min(count, workers);
    Loop loop(count, body, team);
    if (threads > 1) {
        pool().run(loop, threads - 1);
    } else {
        loop.help();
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
