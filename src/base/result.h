#pragma once

#include <fmt/core.h>

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace kov {

/// Why an operation failed: one sentence for the user, and the failures that led to it, nearest first.
///
/// An error that callers branch on derives from this class and adds a kind; it still converts to a plain Error.
class Error {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}

    const std::string& message() const { return message_; }

    /// An error with the given message, and this one as its cause.
    Error context(std::string message) const;

    /// The message, followed by a "Caused by:" list when there are causes.
    std::string report() const;

private:
    std::string message_;
    std::vector<std::string> causes_;
};

/// A value, or the reason why there is none. `return {};` is the success of a Result<void>.
template <class T, class E = Error>
class [[nodiscard]] Result : public std::expected<T, E> {
public:
    using std::expected<T, E>::expected;
};

/// The failing result of any function whose error is an Error: `return fail("lock {}: {}", name, cause);`.
template <class... Args>
[[nodiscard]] std::unexpected<Error> fail(fmt::format_string<Args...> text, Args&&... args) {
    return std::unexpected(Error(fmt::vformat(text, fmt::make_format_args(args...))));
}

/// The failing result that carries an error already made.
template <std::derived_from<Error> E>
[[nodiscard]] std::unexpected<E> fail(E error) {
    return std::unexpected<E>(std::move(error));
}

/// Puts `prefix: ` before the message of a failed result: `KOV_TRY(prefixed(read_file(path), "read {}", name))`.
template <class T, class E, class... Args>
Result<T> prefixed(Result<T, E> result, fmt::format_string<Args...> prefix, Args&&... args) {
    if (!result) return fail("{}: {}", fmt::vformat(prefix, fmt::make_format_args(args...)), result.error().message());
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return *std::move(result);
    }
}

/// Marks a failure as deliberately passed over.
template <class T, class E>
void ignore_failure(const Result<T, E>&) {}

}  // namespace kov

/// An error in a format string shows as its message.
template <std::derived_from<kov::Error> E>
struct fmt::formatter<E> {
    constexpr auto parse(fmt::format_parse_context& context) { return context.begin(); }
    auto format(const kov::Error& error, fmt::format_context& context) const {
        // Not format_to(): clang and g++ name that function differently, so clang would not find it in the library.
        auto out = context.out();
        for (const char letter : error.message()) *out++ = letter;
        return out;
    }
};

/// The value of a Result; on failure the enclosing function returns the error. `auto block = KOV_TRY(read());`
#define KOV_TRY(...)                                                                      \
    __extension__({                                                                       \
        auto&& kov_tried = (__VA_ARGS__);                                                 \
        if (!kov_tried) [[unlikely]]                                                      \
            return std::unexpected(std::forward<decltype(kov_tried)>(kov_tried).error()); \
        std::forward<decltype(kov_tried)>(kov_tried).value();                             \
    })
