#include "spend/note_cap.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/arithmetic.h"

namespace kov::spend {

std::uint64_t CapWindow::allowance(std::uint64_t rate) const {
    const std::uint64_t share = std::min(rate, RATE_FULL);
    // In two terms, because base * share needs up to 78 bits.
    return base / RATE_SCALE * share + base % RATE_SCALE * share / RATE_SCALE;
}

std::uint64_t CapWindow::remaining(std::uint64_t rate) const {
    return saturating_sub(allowance(rate), used);
}

CapWindow effective_window(std::uint64_t note_value, const NoteCap& cap, std::uint32_t spend_day) {
    const bool is_current = cap.window_base != 0 && cap.day == spend_day;
    return is_current ? CapWindow{cap.window_base, cap.window_used} : CapWindow{note_value, 0};
}

std::string SpendCapError::debug_text() const {
    if (kind == Kind::Overdrawn) return "Overdrawn";
    return fmt::format("OverCap {{ allowed: {}, asked: {} }}", allowed, asked);
}

std::expected<void, SpendCapError> check_note_cap(std::uint64_t note_value, const NoteCap& cap, std::uint64_t rate,
                                                  std::uint32_t spend_day, std::uint64_t pay_value) {
    if (note_value < pay_value) return std::unexpected(SpendCapError{SpendCapError::Kind::Overdrawn});
    const std::uint64_t allowed = effective_window(note_value, cap, spend_day).remaining(rate);
    if (pay_value > allowed) return std::unexpected(SpendCapError{SpendCapError::Kind::OverCap, allowed, pay_value});
    return {};
}

NoteCap payment_cap(std::uint64_t pay_value, std::uint32_t spend_day) {
    return {.day = spend_day, .window_base = pay_value, .window_used = pay_value};
}

NoteCap change_cap(const CapWindow& window, std::uint64_t pay_value, std::uint32_t spend_day) {
    return {.day = spend_day, .window_base = window.base, .window_used = saturating_add(window.used, pay_value)};
}

}  // namespace kov::spend
