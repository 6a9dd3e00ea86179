#pragma once

#include "spend/sample.h"
#include "support/results.h"

namespace kov::spend {

inline constexpr std::uint64_t MAX_VALUE = ~std::uint64_t{0};

/// The sample spend on day 1, with other amounts.
inline SpendStatement spend_of(std::uint64_t note_value, std::uint64_t pay_value, std::uint64_t rate,
                               NoteCap cap = {}) {
    SpendStatement statement = test::must(bench_spend()).statement;
    statement.note_value = note_value;
    statement.pay_value = pay_value;
    statement.change_value = note_value - pay_value;
    statement.rate = rate;
    statement.note_day = cap.day;
    statement.window_base = cap.window_base;
    statement.window_used = cap.window_used;
    return statement;
}

}  // namespace kov::spend
