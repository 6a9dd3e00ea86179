#include "vault/lockout.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "base/arithmetic.h"
#include "base/json/json.h"
#include "platform/whole_file.h"

namespace kov::vault {

KOV_JSON_RECORD(UnlockState, KOV_FIELD(fails), KOV_FIELD(locked_until), KOV_FIELD(recent).defaulted());

namespace {

constexpr std::string_view LOCKED_UNTIL = "locked until";
constexpr uint32_t MAX_DOUBLINGS = 16;

struct Window {
    uint64_t seconds;
    size_t refusals;
};
constexpr Window HOUR{3'600, 5};
constexpr Window DAY{86'400, 15};
constexpr Window WEEK{604'800, 40};

/// A time in the future counts as fresh, so setting the clock back buys no attempts.
std::vector<UnixTime> younger_than(std::span<const UnixTime> times, UnixTime now, uint64_t seconds) {
    std::vector<UnixTime> kept;
    std::ranges::copy_if(times, std::back_inserter(kept),
                         [&](UnixTime time) { return saturating_sub(now, time) < seconds; });
    return kept;
}

}  // namespace

UnlockState load_unlock_state(const Path& path) {
    const auto text = platform::read_text_file(path);
    return text ? json::parse<UnlockState>(*text).value_or(UnlockState{}) : UnlockState{};
}

void save_unlock_state(const Path& path, const UnlockState& state) {
    ignore_failure(platform::write_file_atomic(path, json::to_compact(state), platform::Access::owner));
}

UnixTime window_unlock_time(std::span<const UnixTime> times, UnixTime now, uint64_t window, size_t count) {
    std::vector<UnixTime> inside = younger_than(times, now, window);
    if (inside.size() < count) return 0;
    std::ranges::sort(inside, std::greater{});
    return std::max(now, saturating_add(inside[count - 1], window));
}

UnlockState record_unlock_failure(UnlockState state, UnixTime now) {
    state.recent = younger_than(state.recent, now, WEEK.seconds);
    state.recent.push_back(now);
    state.fails = saturating_add(state.fails, 1);

    state.locked_until = saturating_add(now, uint64_t{1} << std::min(state.fails - 1, MAX_DOUBLINGS));
    for (const auto [seconds, refusals] : {HOUR, DAY, WEEK}) {
        state.locked_until = std::max(state.locked_until, window_unlock_time(state.recent, now, seconds, refusals));
    }
    return state;
}

PasswordAttempt::PasswordAttempt(Path state_path, UnixTime now) : state_path_(std::move(state_path)), now_(now) {}

Result<PasswordAttempt> PasswordAttempt::begin(const Path& state_path, UnixTime now) {
    const UnixTime locked_until = load_unlock_state(state_path).locked_until;
    if (now < locked_until) return fail("{} {}", LOCKED_UNTIL, locked_until);
    return PasswordAttempt(state_path, now);
}

void PasswordAttempt::finish(bool accepted) const {
    if (accepted) return ignore_failure(platform::remove_file(state_path_));
    // Read anew, so that the refusals which other processes recorded during the stretching still count.
    save_unlock_state(state_path_, record_unlock_failure(load_unlock_state(state_path_), now_));
}

bool is_lockout_error(const Error& error) {
    return error.message().starts_with(LOCKED_UNTIL);
}

}  // namespace kov::vault
