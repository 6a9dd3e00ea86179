#pragma once

#include <string_view>

#include "base/result.h"

/// The two ways in which a file or a link can fail, named so that a user can tell a bad disk from bad content.
namespace kov::node {

/// "io: " and the operating system's text.
Error io_error(std::string_view text);
bool is_io_error(const Error& error);
/// "json: " and the reader's text.
Error format_error(std::string_view text);

}  // namespace kov::node
