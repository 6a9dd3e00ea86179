#pragma once

// The daily cap of a note: how much of its value may leave it in one chain day. The wallet's pre-check, the prover's
// checks and the witness all use this one definition; the spend circuit enforces it.

#include <cstdint>
#include <expected>
#include <string>

namespace kov::spend {

/// Envelope rates are in parts of this many per day.
inline constexpr std::uint64_t RATE_SCALE = 10'000;

/// The only two rates that a spend can be proved at: a tenth of the window base per day, and all of it.
inline constexpr std::uint64_t RATE_TENTH = 1'000;
inline constexpr std::uint64_t RATE_FULL = RATE_SCALE;

constexpr bool is_supported_rate(std::uint64_t rate) {
    return rate == RATE_TENTH || rate == RATE_FULL;
}

/// The cap record that a note's commitment covers. A mined note has all zeros.
struct NoteCap {
    std::uint32_t day = 0;
    std::uint64_t window_base = 0;
    std::uint64_t window_used = 0;

    bool operator==(const NoteCap&) const = default;
};

/// The window that governs a note on the day it is spent.
struct CapWindow {
    std::uint64_t base = 0;
    std::uint64_t used = 0;

    /// What the window releases in a whole day. A rate above `RATE_FULL` counts as that.
    std::uint64_t allowance(std::uint64_t rate) const;

    /// What is left of the allowance, which may be nothing.
    std::uint64_t remaining(std::uint64_t rate) const;
};

/// The note's own window if it was opened on `spend_day`, else a fresh one over the note's value.
CapWindow effective_window(std::uint64_t note_value, const NoteCap& cap, std::uint32_t spend_day);

struct SpendCapError {
    enum class Kind { Overdrawn, OverCap };

    Kind kind = Kind::Overdrawn;
    /// For `OverCap`: what the note may still release today, and the payment.
    std::uint64_t allowed = 0;
    std::uint64_t asked = 0;

    /// "Overdrawn", or for example "OverCap { allowed: 100, asked: 150 }".
    std::string debug_text() const;

    bool operator==(const SpendCapError&) const = default;
};

/// Whether the note can pay `pay_value` on `spend_day`. A note that is too small is `Overdrawn`, whatever its cap.
std::expected<void, SpendCapError> check_note_cap(std::uint64_t note_value, const NoteCap& cap, std::uint64_t rate,
                                                  std::uint32_t spend_day, std::uint64_t pay_value);

/// The cap record that output 0 must carry. It is used up for the day it arrives.
NoteCap payment_cap(std::uint64_t pay_value, std::uint32_t spend_day);

/// The cap record that output 1 must carry: the spent note's effective window, with the payment added to its use.
NoteCap change_cap(const CapWindow& window, std::uint64_t pay_value, std::uint32_t spend_day);

}  // namespace kov::spend
