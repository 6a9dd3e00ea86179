#include "platform/console.h"

#include <mutex>

#include "base/scope_exit.h"
#include "platform/windows/system_call.h"

namespace kov::platform {
namespace {

/// A console takes UTF-16 whatever its code page is. Older ones refuse long writes.
IoResult<void> write_to_screen(HANDLE screen, std::string_view text) {
    constexpr size_t LONGEST_WRITE = 8192;
    std::wstring wide = native::to_utf16(text);
    // Some lines are seeds and private messages, which the caller keeps in memory that is wiped.
    const ScopeExit forget([&wide] {
        wide.resize(wide.capacity());
        wipe(wide);
    });
    for (std::wstring_view rest = wide; !rest.empty();) {
        size_t count = std::min(rest.size(), LONGEST_WRITE);
        if (count < rest.size() && IS_HIGH_SURROGATE(rest[count - 1])) --count;
        DWORD written = 0;
        KOV_TRY(native::succeeded(WriteConsoleW(screen, rest.data(), static_cast<DWORD>(count), &written, nullptr)));
        rest.remove_prefix(written);
    }
    return {};
}

}  // namespace

IoResult<void> write_console(Stream stream, std::string_view text) {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    HANDLE handle = GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr) return {};
    if (DWORD mode = 0; GetConsoleMode(handle, &mode)) return write_to_screen(handle, text);
    while (!text.empty()) {
        DWORD written = 0;
        KOV_TRY(
            native::succeeded(WriteFile(handle, text.data(), native::transfer_size(text.size()), &written, nullptr)));
        text.remove_prefix(written);
    }
    return {};
}

IoResult<size_t> native::read_input(ByteSpan out) {
    return read_handle(GetStdHandle(STD_INPUT_HANDLE), out, nullptr);
}

}  // namespace kov::platform
