#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kov {

/// A broken invariant: a fault of the program, never of its input. The only exception that kov throws.
class Panic : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

[[noreturn]] void panic(std::string_view message);

/// Panics unless the condition holds, in every build.
constexpr void ensure(bool condition, const char* message) {
    if (!condition) [[unlikely]]
        panic(message);
}

/// Receives the text of each panic that ends a thread. It may be called from any thread.
using PanicReporter = std::function<void(std::string_view text)>;
void set_panic_reporter(PanicReporter reporter);

/// Runs the body. When it throws, reports that to the panic reporter and returns false.
[[nodiscard]] bool run_reporting_panics(const std::function<void()>& body) noexcept;

}  // namespace kov
