#include "platform/console.h"

#include <unistd.h>

#include <mutex>

#include "platform/posix/system_call.h"

namespace kov::platform {

IoResult<void> write_console(Stream stream, std::string_view text) {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const int descriptor = stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO;
    while (!text.empty()) {
        const ssize_t written =
            KOV_TRY(native::system_call([&] { return ::write(descriptor, text.data(), text.size()); }));
        text.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

IoResult<size_t> native::read_input(ByteSpan out) {
    return static_cast<size_t>(KOV_TRY(system_call([&] { return ::read(STDIN_FILENO, out.data(), out.size()); })));
}

}  // namespace kov::platform
