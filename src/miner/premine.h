#pragma once

#include <map>
#include <string_view>

#include "base/result.h"
#include "platform/file.h"

/// What an unattended miner sees to before each block: room on the disk, and a way back.
namespace kov::miner {

/// Shows, by writing it, that the disk has room to replace the block list and 32 MiB more. What has been shown once is
/// kept in "disk-room.txt" and not shown again.
Result<void> prove_disk_room(const Path& data);

/// The folder "pre-mine": the node's files as they were before a block was mined, for when they no longer open after
/// it. A file that did not exist is recorded by an empty "<name>.missing".
class PremineCopy {
public:
    explicit PremineCopy(Path data) : data_(std::move(data)) {}

    /// Copies only the files that have changed since this object last did, so the block list is copied once a fold.
    Result<void> save();

    /// Puts back what the last save() of this object copied, if that succeeded: any older copy would take blocks
    /// away that others have come to rely on. Each file is replaced in one step, under the chain's lock.
    Result<void> restore() const;

private:
    Result<void> save_file(std::string_view name);

    Path data_;
    std::map<std::string_view, platform::FileInfo> copied_;
    bool complete_ = false;
};

}  // namespace kov::miner
