#pragma once

#include "platform/path.h"

/// Former contents of a file that may hold texts. The caller holds that file's lock.
///
/// A live file is never overwritten in place, since a kill would leave it half zeroed. Its content gets a second
/// name, the file is replaced, and the content is then destroyed under that name.
namespace kov::node {

/// Gives `live` the second name `copy`. False when there is no such file or the file system cannot do that.
bool link_old_copy(const Path& live, const Path& copy);

/// Shreds and removes `copy`. While that is still a second name of `live`, only the name goes.
void shred_old_copy(const Path& live, const Path& copy);

/// The same for "<live>.bak" and every "<live>.tmp-*".
void shred_old_copies(const Path& live);

}  // namespace kov::node
