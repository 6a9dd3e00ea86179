#pragma once

#include "platform/path.h"

/// "kick": an operator puts an entry of this name into a data folder to make a long-running command drop its current
/// step and start it again. The program never creates it.
namespace kov::node {

bool kick_file_present(const Path& data);
/// Removes it, so that one kick causes one restart. False when there was none.
bool take_kick_file(const Path& data);

}  // namespace kov::node
