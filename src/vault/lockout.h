#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "platform/clock.h"
#include "platform/path.h"

/// Every refused password makes the next attempt wait. Wallet passwords and the app password share this rule; each
/// keeps its own state file.
namespace kov::vault {

struct UnlockState {
    /// Refusals since the last accepted password.
    uint32_t fails = 0;
    /// An attempt before this second is refused untried.
    UnixTime locked_until = 0;
    /// The refusals of the last week.
    std::vector<UnixTime> recent;

    bool operator==(const UnlockState&) const = default;
};

/// A file that is missing or damaged means no lock and no history.
UnlockState load_unlock_state(const Path& path);

/// Best effort: a folder that cannot be written must not change the outcome of an attempt.
void save_unlock_state(const Path& path, const UnlockState& state);

/// When `count` of `times` lie within the last `window` seconds: the second at which that stops being so. Else 0.
UnixTime window_unlock_time(std::span<const UnixTime> times, UnixTime now, uint64_t window, size_t count);

/// The state after one more refusal: the wait doubles each time, and an hour, a day and a week each allow only so many.
UnlockState record_unlock_failure(UnlockState state, UnixTime now);

/// One try of a password under the lock-out:
///
///     const auto attempt = KOV_TRY(PasswordAttempt::begin(state_path, now));
///     auto seed = open(file, password);
///     attempt.finish(seed.has_value());
///
/// An attempt that is dropped unfinished, because the password could not even be tried, counts for nothing.
class PasswordAttempt {
public:
    /// Fails with "locked until" and the second, and writes nothing, while the wait lasts.
    static Result<PasswordAttempt> begin(const Path& state_path, UnixTime now);

    /// Forgets all refusals, or records one more.
    void finish(bool accepted) const;

private:
    PasswordAttempt(Path state_path, UnixTime now);

    Path state_path_;
    UnixTime now_;
};

/// Whether this is the failure of PasswordAttempt::begin.
bool is_lockout_error(const Error& error);

}  // namespace kov::vault
