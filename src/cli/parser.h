#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/command.h"

namespace kov::cli {

/// A command line that names a command proper and gives every option a value of its type.
struct ParsedCommandLine {
    /// Points into the tree that was parsed against.
    const Command* command = nullptr;
    OptionValues root_options;
    OptionValues options;
};

/// A command line that runs nothing.
struct Usage {
    /// Whether the user asked for help, rather than made a mistake.
    bool was_requested;
    /// What to show. It never repeats an argument: a stray one may be half of a password that lacks its quotes.
    std::string text;
};

/// Looks up a variable. One that is set but empty has a value.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

/// Matches `arguments`, which do not include the program's name, against the tree under `root`.
///
/// A value that begins with a hyphen must be joined to its option by "="; after "--" every argument is a plain one.
Result<ParsedCommandLine, Usage> parse_command_line(const Command& root, std::span<const std::string> arguments,
                                                    const Environment& environment);

}  // namespace kov::cli
