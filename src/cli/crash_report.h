#pragma once

#include "platform/path.h"

namespace kov::cli {

/// For commands that run unattended. Removes an old "crash.txt" from the data folder; from then on a panic on any
/// thread replaces that file with its report, and prints "crashed: " and the report in place of the usual message.
void install_crash_hook(const Path& data);

}  // namespace kov::cli
