#pragma once

#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"

/// Everything the program prints. Each call is written at once and in one piece, whatever other threads print.
namespace kov::cli {

/// To standard output, with a line break.
void print_line(std::string_view text);

template <class First, class... Rest>
void print_line(fmt::format_string<First, Rest...> format, First&& first, Rest&&... rest) {
    print_line(fmt::format(format, std::forward<First>(first), std::forward<Rest>(rest)...));
}

/// To standard output, the label and the secret on one line. The line is put together in memory that is wiped; a
/// formatter would leave copies of the secret behind.
void print_secret_line(std::string_view label, const SecretText& secret);

/// To standard error, with a line break.
void print_error_line(std::string_view text);

template <class First, class... Rest>
void print_error_line(fmt::format_string<First, Rest...> format, First&& first, Rest&&... rest) {
    print_error_line(fmt::format(format, std::forward<First>(first), std::forward<Rest>(rest)...));
}

/// To standard output, unchanged.
void print_bytes(ByteView bytes);

/// The first failure to write to standard output. A listener must outlive its console, so printing never fails; main
/// asks here at the end, lest a backup that reached no one count as success.
Result<void> output_status();

}  // namespace kov::cli
