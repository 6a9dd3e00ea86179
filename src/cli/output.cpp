#include "cli/output.h"

#include <mutex>
#include <optional>

#include "base/secret.h"
#include "platform/console.h"

namespace kov::cli {
namespace {

struct FirstFailure {
    std::mutex mutex;
    std::optional<Error> error;
};

FirstFailure& first_failure() {
    static FirstFailure instance;
    return instance;
}

/// In memory that is wiped, since some lines are seeds and private messages.
SecretBytes with_line_break(std::string_view text) {
    return concat<SecretBytes>(bytes_of(text), bytes_of("\n"));
}

}  // namespace

void print_line(std::string_view text) {
    print_bytes(with_line_break(text));
}

void print_secret_line(std::string_view label, const SecretText& secret) {
    print_bytes(concat<SecretBytes>(bytes_of(label), secret.bytes(), bytes_of("\n")));
}

void print_error_line(std::string_view text) {
    ignore_failure(platform::write_console(platform::Stream::error, text_of(with_line_break(text))));
}

void print_bytes(ByteView bytes) {
    const auto written = platform::write_console(platform::Stream::output, text_of(bytes));
    if (written) return;
    const std::lock_guard lock(first_failure().mutex);
    if (!first_failure().error) first_failure().error = written.error();
}

Result<void> output_status() {
    const std::lock_guard lock(first_failure().mutex);
    if (first_failure().error) return fail(*first_failure().error);
    return {};
}

}  // namespace kov::cli
