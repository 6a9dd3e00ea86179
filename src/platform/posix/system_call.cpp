#include "platform/posix/system_call.h"

#include <unistd.h>

#include <system_error>

namespace kov::platform::native {

std::unexpected<IoError> error_from_errno(int number) {
    using enum IoError::Kind;
    const auto kind = number == ENOENT      ? not_found
                      : number == EEXIST    ? already_exists
                      : number == ETIMEDOUT ? timed_out
                                            : other;
    return fail(IoError(kind, std::generic_category().message(number)));
}

std::unexpected<IoError> last_error() {
    return error_from_errno(errno);
}

Handle own_descriptor(int descriptor) {
    return {descriptor, [](Handle::Value value) noexcept { ::close(static_cast<int>(value)); }};
}

}  // namespace kov::platform::native
