#pragma once

#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kov {

/// A broken invariant: a fault of the program, never of its input. The only exception that kov throws.
class Panic : public std::logic_error {
public:
    explicit Panic(const std::string& message, std::source_location place = std::source_location::current())
        : std::logic_error(message), place_(place) {}

    const std::source_location& place() const { return place_; }

private:
    std::source_location place_;
};

[[noreturn]] void panic(std::string_view message, std::source_location place = std::source_location::current());

/// Panics unless the condition holds, in every build.
constexpr void ensure(bool condition, const char* message,
                      std::source_location place = std::source_location::current()) {
    if (!condition) [[unlikely]]
        panic(message, place);
}

/// Receives the report of each panic that ends a thread: "panicked at file:line:column:", a line break and the
/// message. It may be called from any thread.
using PanicReporter = std::function<void(std::string_view text)>;
void set_panic_reporter(PanicReporter reporter);

/// Runs the body. When it throws, reports that to the panic reporter and returns false.
[[nodiscard]] bool run_reporting_panics(const std::function<void()>& body) noexcept;

}  // namespace kov
