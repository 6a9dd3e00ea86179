#pragma once

#include "platform/file.h"

// What posix/ and windows/ give to the portable half of this library, beyond the public headers.

namespace kov::platform::native {

/// The error of the call that has just failed on this thread.
std::unexpected<IoError> last_error();

IoResult<void> create_directory(const Path& path, Access access);

/// In no order, and without "." and "..".
IoResult<std::vector<Path>> directory_entries(const Path& path);

/// Some of standard input; 0 at its end.
IoResult<size_t> read_input(ByteSpan out);

/// Fills the start of `out` with random bytes, and returns how many.
IoResult<size_t> draw_random(ByteSpan out);

}  // namespace kov::platform::native
