#pragma once

#include <span>
#include <string>

#include "cli/command.h"

/// The help and usage texts. They are made from the declarations alone, so they cannot show a value that an argument
/// or a variable holds.
namespace kov::cli {

/// A command with the families above it, the root first.
using CommandPath = std::span<const Command* const>;

/// As it is typed: "kov wallet send".
std::string command_words(CommandPath path);

/// As help and errors name an option: "--to <TO>", "--all", "[FILES]...".
std::string option_label(const OptionRule& rule);

/// One line, without its line break.
std::string usage_line(CommandPath path);

/// Without a final line break.
std::string help_text(CommandPath path);

}  // namespace kov::cli
