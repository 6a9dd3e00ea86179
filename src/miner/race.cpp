#include "miner/race.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/scope_exit.h"
#include "base/thread.h"
#include "miner/nonce_search.h"
#include "miner/payout.h"
#include "miner/pulse.h"
#include "node/kick_file.h"
#include "platform/clock.h"
#include "types/pace.h"

namespace kov::miner {
namespace {

using Stopwatch = std::chrono::steady_clock;

constexpr std::chrono::milliseconds WATCH_INTERVAL{250};

/// Far enough apart that no two threads, and no two races for one input, meet in practice.
std::uint64_t start_nonce(UnixTime now, std::uint64_t thread) {
    return now * 0x9E3779B9 + thread * 0xC2B2AE3D27D4EB4F;
}

class Race {
public:
    explicit Race(std::uint32_t difficulty_bits) : difficulty_bits_(difficulty_bits) {}

    ~Race() { call_off(); }

    /// Starts the entrant's threads, which wait for run(). An easy block takes less time than starting a few threads,
    /// so without that the order of entry would count for more than power.
    Result<void> enter(RaceEntrant entrant, types::WorkInput input) {
        entrant.power = std::clamp<std::uint32_t>(entrant.power, 1, MAX_THREADS_PER_ENTRANT);
        input.payout_id = miner_payout_id(entrant.payout);
        for (std::uint32_t started = 0; started < entrant.power; ++started) {
            const std::uint64_t first = start_nonce(platform::unix_now(), threads_.size());
            threads_.push_back(KOV_TRY(start_thread([this, entrant, input, first](const std::stop_token&) {
                const ScopeExit retire([this] { announce([this] { ++retired_; }); });
                search(entrant, input, first);
            })));
        }
        return {};
    }

    /// The search threads touch no file: this one watches the folder for them.
    Result<RaceWin> run(const std::optional<Path>& data) {
        bool kicked = false;
        do {
            if (data) write_heartbeat(*data);
            kicked = data && node::kick_file_present(*data);
        } while (!kicked && !search_for(WATCH_INTERVAL));
        call_off();

        if (win_) return *win_;
        return kicked ? fail("kick: search stopped so the chain can resync") : fail("race aborted with no winner");
    }

private:
    void announce(const auto& change) {
        const std::lock_guard lock(mutex_);
        change();
        changed_.notify_all();
    }

    /// Lets the threads run, and tells whether all of them have ended within that time.
    bool search_for(std::chrono::milliseconds duration) {
        announce([this] { started_ = true; });
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, duration, [this] { return retired_ == threads_.size(); });
    }

    void call_off() {
        announce([this] { over_ = true; });
        threads_.clear();
    }

    void wait_for_start() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_ || over_; });
    }

    void search(const RaceEntrant& entrant, const types::WorkInput& input, std::uint64_t first) {
        const NonceSearch nonces(input, difficulty_bits_);
        wait_for_start();
        for (std::uint64_t next = first; !over_; next += NonceSearch::NONCES_PER_STEP) {
            const std::optional<std::uint64_t> nonce = nonces.step(next);
            if (!nonce || over_.exchange(true)) continue;
            const auto elapsed = std::chrono::floor<std::chrono::milliseconds>(Stopwatch::now() - start_);
            win_ = RaceWin{entrant, *nonce, types::miner_work_hash_v5(input, *nonce), *nonce - first + 1, elapsed};
        }
    }

    const std::uint32_t difficulty_bits_;
    const Stopwatch::time_point start_ = Stopwatch::now();
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    std::size_t retired_ = 0;
    std::atomic<bool> over_ = false;
    /// Written by the one thread that set `over_`, and read once all have been joined.
    std::optional<RaceWin> win_;
    std::vector<std::jthread> threads_;
};

}  // namespace

Result<RaceWin> run_mining_race(types::WorkInput input, std::uint32_t difficulty_bits,
                                std::span<const RaceEntrant> entrants, const std::optional<Path>& data) {
    if (entrants.empty()) return fail("race needs at least one connected wallet");
    if (difficulty_bits > types::MAX_WORK_BITS) {
        return fail("difficulty_bits={} is above the cap of {}", difficulty_bits, types::MAX_WORK_BITS);
    }
    if (difficulty_bits == 0) return fail("difficulty_bits=0 can never be met");

    Race race(difficulty_bits);
    for (const RaceEntrant& entrant : entrants) KOV_TRY(race.enter(entrant, input));
    return race.run(data);
}

}  // namespace kov::miner
