#pragma once

#include <string>

#include "base/panic.h"
#include "base/result.h"

namespace kov::test {

/// The value of a result that must succeed. A failure panics, which ends the test and shows the error.
template <class T, class E>
T must(Result<T, E> result, int line = __builtin_LINE(), const char* file = __builtin_FILE()) {
    if (!result) panic(fmt::format("{}:{}: {}", file, line, Error(result.error()).report()));
    if constexpr (!std::is_void_v<T>) return *std::move(result);
}

/// The error's message, or "ok": `EXPECT_EQ(outcome(admit(block)), "bad height")`.
template <class T, class E>
std::string outcome(const Result<T, E>& result) {
    return result ? "ok" : Error(result.error()).message();
}

}  // namespace kov::test
