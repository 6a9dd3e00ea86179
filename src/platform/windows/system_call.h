#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/handle.h"
#include "platform/native.h"

namespace kov::platform::native {

std::string error_text(DWORD code);
std::unexpected<IoError> error_from_code(DWORD code);

/// For a call that returns false on failure.
IoResult<void> succeeded(BOOL returned);

/// For a call that returns INVALID_HANDLE_VALUE on failure.
IoResult<Handle> own_handle(HANDLE handle);

inline HANDLE raw_handle(const Handle& handle) {
    return reinterpret_cast<HANDLE>(handle.get());
}

/// Both put U+FFFD in place of what is not text.
std::wstring to_utf16(std::string_view text);
std::string to_utf8(std::wstring_view text);

/// The most that one read or write is asked for: their lengths have 32 bits.
inline DWORD transfer_size(size_t wanted) {
    return static_cast<DWORD>(std::min<size_t>(wanted, 1 << 30));
}

/// Reads a file, pipe or console, from the position where one is given. 0 at the end.
IoResult<size_t> read_handle(HANDLE handle, ByteSpan out, OVERLAPPED* position);

}  // namespace kov::platform::native
