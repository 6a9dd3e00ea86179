#pragma once

#include <span>
#include <string>

#include "cli/command.h"
#include "cli/exit_status.h"

namespace kov::cli {

/// The whole tree of commands.
Command build_root_command();

/// Parses the arguments, passes the gates, runs the one command and prints its error, if any.
ExitStatus cli_main(std::span<const std::string> arguments);

}  // namespace kov::cli
