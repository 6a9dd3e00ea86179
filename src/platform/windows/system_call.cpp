#include "platform/windows/system_call.h"

#include "base/utf8.h"

namespace kov::platform::native {
namespace {

IoError::Kind error_kind(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return IoError::Kind::not_found;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return IoError::Kind::already_exists;
        case WSAETIMEDOUT: return IoError::Kind::timed_out;
        default: return IoError::Kind::other;
    }
}

}  // namespace

std::string error_text(DWORD code) {
    wchar_t text[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, std::size(text), nullptr);
    return length == 0 ? fmt::format("system error {}", code) : std::string(trim(to_utf8({text, length})));
}

std::unexpected<IoError> error_from_code(DWORD code) {
    return fail(IoError(error_kind(code), error_text(code)));
}

std::unexpected<IoError> last_error() {
    return error_from_code(GetLastError());
}

IoResult<void> succeeded(BOOL returned) {
    if (!returned) return last_error();
    return {};
}

IoResult<Handle> own_handle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return last_error();
    return Handle(reinterpret_cast<Handle::Value>(handle),
                  [](Handle::Value value) noexcept { CloseHandle(reinterpret_cast<HANDLE>(value)); });
}

std::wstring to_utf16(std::string_view text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    return wide;
}

std::string to_utf8(std::wstring_view text) {
    std::string narrow(3 * text.size(), '\0');
    narrow.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                                      static_cast<int>(narrow.size()), nullptr, nullptr));
    return narrow;
}

IoResult<size_t> read_handle(HANDLE handle, ByteSpan out, OVERLAPPED* position) {
    DWORD got = 0;
    if (ReadFile(handle, out.data(), transfer_size(out.size()), &got, position)) return got;
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    return error_from_code(code);
}

}  // namespace kov::platform::native
