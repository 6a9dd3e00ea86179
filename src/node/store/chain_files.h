#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "node/consensus/hashed_block.h"
#include "platform/clock.h"
#include "platform/file_lock.h"

/// The main chain on disk: the list "blocks.json", and "blocks.json.log" with the blocks added since it was written.
///
/// Writers hold the lock; readers need none. Wherever a writer is killed, the files load as the chain before its
/// change or as the chain after it.
namespace kov::node {

inline constexpr std::string_view CHAIN_CHANGED_TEXT =
    "The chain changed in another process while this block was being saved. Nothing was saved. Try again.";

/// The log is folded into the list when it would pass this many blocks, or this share of the list's size.
inline constexpr std::uint64_t MAX_LOG_BLOCKS = 255;
inline constexpr std::uint64_t LIST_BYTES_PER_LOG_BYTE = 8;

/// What a process last knew of the files. An absent file has no info.
struct ChainFileStamp {
    std::optional<platform::FileInfo> list;
    std::optional<platform::FileInfo> log;
    /// Up to the end of the last complete line.
    std::uint64_t log_len = 0;
    std::uint64_t log_blocks = 0;
};

struct LoadedChain {
    /// Linked but not admitted. They start at height 1, unless `follows_known` says that they follow the tip given.
    std::vector<SharedBlock> blocks;
    bool follows_known = false;
    ChainFileStamp stamp;
};

/// The right to write the chain files of a folder.
struct ChainLock {
    Path data;
    platform::FileLockGuard guard;
};

Result<ChainLock> lock_chain_files(const Path& data);

/// Reads both files. An unfinished last line of the log is passed over. A list that is missing or does not parse is
/// restored from its backup if the log continues that; any other damage is reported and nothing is changed.
Result<LoadedChain> load_chain_files(const Path& data, UnixTime now);
Result<LoadedChain> load_chain_files(const ChainLock& lock, UnixTime now);

bool chain_files_changed(const Path& data, const ChainFileStamp& stamp);

/// Only the blocks that were appended since `stamp`, whose chain ended in `tip`. None when the files have changed in
/// any other way and must be loaded whole.
std::optional<LoadedChain> load_appended_blocks(const Path& data, const ChainFileStamp& stamp, const HashedBlock* tip,
                                                UnixTime now);

/// These fail with CHAIN_CHANGED_TEXT unless the files are still those of `stamp`, which must hold `chain`.
Result<void> save_chain_block(const ChainLock& lock, ChainFileStamp& stamp, std::span<const SharedBlock> chain,
                              const SharedBlock& block);
/// With one flush for all. A kill may leave only the first of them stored.
Result<void> save_chain_blocks(const ChainLock& lock, ChainFileStamp& stamp, std::span<const SharedBlock> chain,
                               std::span<const SharedBlock> added);
Result<void> replace_chain_files(const ChainLock& lock, ChainFileStamp& stamp, std::span<const SharedBlock> chain,
                                 std::span<const SharedBlock> new_chain);

/// Shreds the backup and whatever a killed writer left, as they may hold texts that are gone from the chain.
void shred_chain_file_leftovers(const ChainLock& lock);

}  // namespace kov::node
