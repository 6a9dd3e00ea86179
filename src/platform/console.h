#pragma once

#include <string_view>

#include "base/secret.h"
#include "platform/io_error.h"

namespace kov::platform {

enum class Stream { output, error };

/// Writes the bytes unchanged and unbuffered. What one call writes is never mixed with another thread's.
IoResult<void> write_console(Stream stream, std::string_view text);

/// All of standard input.
IoResult<SecretBytes> read_standard_input();

}  // namespace kov::platform
