#include "node/store/old_copies.h"

#include "node/store/shred.h"
#include "platform/file.h"

namespace kov::node {

bool link_old_copy(const Path& live, const Path& copy) {
    shred_old_copy(live, copy);
    return platform::hard_link(live, copy).has_value();
}

void shred_old_copy(const Path& live, const Path& copy) {
    const auto copy_info = platform::link_info(copy);
    if (!copy_info) return;
    const auto live_info = platform::file_info(live);
    const bool may_be_live = live_info ? live_info->same_file(*copy_info) : !live_info.error().not_found();
    if (!may_be_live && copy_info->type == platform::FileInfo::Type::file) ignore_failure(shred_file_contents(copy));
    ignore_failure(platform::remove_file(copy));
}

void shred_old_copies(const Path& live) {
    for (const Path& copy : leftover_copies(live)) shred_old_copy(live, copy);
}

}  // namespace kov::node
