#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "node/consensus/hashed_block.h"
#include "platform/clock.h"
#include "platform/file.h"

/// The two forms in which blocks lie in a file: one JSON list, or one block a line. Both are read on all cores.
namespace kov::node {

/// Why a list could not be read. Only a damaged one may be given up for its backup.
class BlockListError : public Error {
public:
    BlockListError(const platform::IoError& error) : Error(error) {}
    static BlockListError damage(const Error& error) { return BlockListError(error, true); }

    bool damaged() const { return damaged_; }

private:
    BlockListError(const Error& error, bool damaged) : Error(error), damaged_(damaged) {}

    bool damaged_ = false;
};

/// Holds only a few blocks' text in memory at a time. The blocks or the fault are those that reading the whole text
/// from the top would give.
Result<std::vector<SharedBlock>, BlockListError> read_blocks_file(const Path& path);

/// Creates or empties the file, writes the list and flushes it to the device.
Result<void> write_block_list(const Path& path, std::span<const SharedBlock> blocks);

struct BlocksLog {
    std::vector<SharedBlock> blocks;
    /// The offset just past the last line feed. What follows is a line whose writing did not finish.
    std::uint64_t valid_len = 0;
    /// The file as it was read; none when there is no file.
    std::optional<platform::FileInfo> info;
};

/// The complete lines from `offset` on. A missing file has none.
Result<BlocksLog> read_blocks_log(const Path& path, std::uint64_t offset);

/// Whether the blocks, in this order, are a chain from height 1: heights, parents and times.
Result<void> check_chain_links(std::span<const SharedBlock> blocks, UnixTime now);

}  // namespace kov::node
