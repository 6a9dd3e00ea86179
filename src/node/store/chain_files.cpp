#include "node/store/chain_files.h"

#include <algorithm>

#include "base/json/json.h"
#include "base/scope_exit.h"
#include "node/store/block_list.h"
#include "node/store/old_copies.h"
#include "platform/whole_file.h"
#include "types/pace.h"

namespace kov::node {
namespace {

using platform::File;
using platform::FileInfo;

constexpr std::string_view LIST_FILE = "blocks.json";
constexpr std::string_view LOG_FILE = "blocks.json.log";
constexpr std::string_view PART_FILE = "blocks.json.part";
constexpr std::string_view BACKUP_FILE = "blocks.json.bak";
constexpr std::string_view OLD_LIST_FILE = "blocks.json.tmp-list";
constexpr std::string_view OLD_LOG_FILE = "blocks.json.tmp-log";

constexpr int UNLOCKED_LOAD_PASSES = 5;

std::optional<FileInfo> info_of(const Path& path) {
    const auto info = platform::file_info(path);
    return info ? std::optional(*info) : std::nullopt;
}

/// Appends to `chain` those blocks of the log that lie above `tip`. The others were folded by a writer that was
/// killed before it could remove the log.
Result<void> merge_log(LoadedChain& chain, const HashedBlock* tip, BlocksLog log, UnixTime now) {
    for (SharedBlock& block : log.blocks) {
        const std::uint64_t tip_height = tip ? tip->height() : 0;
        if (block->height() <= tip_height) continue;
        if (block->height() != tip_height + 1) {
            return fail("blocks.json.log skips from {} to {}", tip_height, block->height());
        }
        if (block->header().parent_hash != (tip ? tip->id() : types::BlockId{})) {
            return fail("blocks.json.log does not link at height {}", block->height());
        }
        const auto parent_time = tip ? std::optional(tip->header().timestamp) : std::nullopt;
        KOV_TRY(types::check_block_time(parent_time, block->header().timestamp, block->is_mined(), now));
        tip = chain.blocks.emplace_back(std::move(block)).get();
        ++chain.stamp.log_blocks;
    }
    chain.stamp.log = log.info;
    chain.stamp.log_len = log.valid_len;
    return {};
}

Result<LoadedChain> link_with_log(const Path& data, std::vector<SharedBlock> list, UnixTime now) {
    std::ranges::stable_sort(list, {}, &HashedBlock::height);
    KOV_TRY(check_chain_links(list, now));
    LoadedChain chain{std::move(list), false, {}};
    const HashedBlock* tip = chain.blocks.empty() ? nullptr : chain.blocks.back().get();
    KOV_TRY(merge_log(chain, tip, KOV_TRY(read_blocks_log(data / LOG_FILE, 0)), now));
    return chain;
}

bool copy_durably(const Path& from, const Path& to) {
    std::error_code failure;
    if (!std::filesystem::copy_file(from, to, failure)) return false;
    auto copy = File::open(to, File::Mode::update);
    return copy && copy->sync();
}

/// The old list keeps a second name across the one rename that replaces it, so there is a list at every moment.
Result<void> write_blocks_file(const Path& data, std::span<const SharedBlock> blocks) {
    const Path list = data / LIST_FILE;
    const Path old_list = data / OLD_LIST_FILE;
    ScopeExit discard([&] {
        ignore_failure(platform::remove_file(data / PART_FILE));
        ignore_failure(platform::remove_file(old_list));
    });
    KOV_TRY(write_block_list(data / PART_FILE, blocks));
    const bool has_backup = link_old_copy(list, old_list) || copy_durably(list, old_list);
    KOV_TRY(platform::publish_file(data / PART_FILE, list));
    if (has_backup) ignore_failure(platform::publish_file(old_list, data / BACKUP_FILE));
    return {};
}

/// The log is scrubbed under another name, so that no kill leaves zeros where lines are expected.
Result<void> remove_log(const Path& data) {
    if (!platform::path_exists(data / LOG_FILE)) return {};
    platform::scrub_and_remove_file(data / OLD_LOG_FILE);
    KOV_TRY(platform::publish_file(data / LOG_FILE, data / OLD_LOG_FILE));
    platform::scrub_and_remove_file(data / OLD_LOG_FILE);
    return {};
}

/// `blocks` must reach at least as high as the log, so that a log that stays behind is passed over.
Result<void> rewrite_chain_files(const Path& data, ChainFileStamp& stamp, std::span<const SharedBlock> blocks) {
    KOV_TRY(write_blocks_file(data, blocks));
    ignore_failure(remove_log(data));
    // Should the log have stayed, this stamp does not match, and the next look at the files reads it again.
    stamp = {info_of(data / LIST_FILE), std::nullopt, 0, 0};
    return {};
}

Result<void> append_log_lines(const Path& data, ChainFileStamp& stamp, std::span<const SharedBlock> blocks) {
    std::string lines;
    for (const SharedBlock& block : blocks) {
        json::append_compact(lines, block->block());
        lines += '\n';
    }
    File log = KOV_TRY(File::open(data / LOG_FILE, File::Mode::open_or_create));
    ScopeExit cut_back([&] { ignore_failure(log.resize(stamp.log_len)); });
    if (stamp.log && stamp.log->size != stamp.log_len) KOV_TRY(log.resize(stamp.log_len));
    KOV_TRY(log.write_at(stamp.log_len, bytes_of(lines)));
    KOV_TRY(log.sync());
    if (stamp.log_len == 0) KOV_TRY(platform::sync_directory(data));
    cut_back.dismiss();

    stamp.log = info_of(data / LOG_FILE);
    stamp.log_len += lines.size();
    stamp.log_blocks += blocks.size();
    return {};
}

bool fold_is_due(const ChainFileStamp& stamp, std::span<const SharedBlock> added) {
    std::uint64_t log_len = stamp.log_len;
    for (const SharedBlock& block : added) log_len += block->json_size() + 1;
    return !stamp.list || stamp.log_blocks + added.size() > MAX_LOG_BLOCKS ||
           LIST_BYTES_PER_LOG_BYTE * log_len >= stamp.list->size;
}

/// The backup is the list before the last rewrite. Only a log that continues it shows that no stored block lies between
/// the two; without one, falling back would lose blocks and tell nobody. Nothing is written until all is checked.
Result<LoadedChain> restore_from_backup(const ChainLock& lock, const Error& fault, UnixTime now) {
    auto backup = read_blocks_file(lock.data / BACKUP_FILE);
    if (!backup) return fail(fault);
    auto chain = link_with_log(lock.data, *std::move(backup), now);
    if (!chain || chain->stamp.log_blocks == 0) return fail(fault);
    KOV_TRY(rewrite_chain_files(lock.data, chain->stamp, chain->blocks));
    return chain;
}

/// Without the lock it repairs nothing, and a failure may only mean that a writer was at work.
Result<LoadedChain> load_once(const Path& data, const ChainLock* lock, UnixTime now) {
    const auto info = platform::file_info(data / LIST_FILE);
    if (!info && info.error().not_found()) {
        const bool has_backup = platform::path_exists(data / BACKUP_FILE);
        const bool has_log = platform::path_exists(data / LOG_FILE);
        if (!has_backup && !has_log) return LoadedChain{};
        const Error fault(has_log ? "blocks.json.log is here but blocks.json is not"
                                  : "blocks.json will not load: " + info.error().message());
        return lock ? restore_from_backup(*lock, fault, now) : fail(fault);
    }
    auto list = read_blocks_file(data / LIST_FILE);
    if (!list) {
        const Error fault("blocks.json will not load: " + list.error().message());
        return lock && list.error().damaged() ? restore_from_backup(*lock, fault, now) : fail(fault);
    }
    LoadedChain chain = KOV_TRY(link_with_log(data, *std::move(list), now));
    chain.stamp.list = KOV_TRY(info);
    return chain;
}

}  // namespace

Result<ChainLock> lock_chain_files(const Path& data) {
    auto guard = KOV_TRY(platform::lock_shared_file(data / LIST_FILE));
    return ChainLock{data, std::move(guard)};
}

Result<LoadedChain> load_chain_files(const Path& data, UnixTime now) {
    Error fault("the chain files kept changing while loading. Try again.");
    for (int pass = 0; pass < UNLOCKED_LOAD_PASSES; ++pass) {
        auto chain = load_once(data, nullptr, now);
        if (!chain) {
            fault = chain.error();
            break;
        }
        if (chain->stamp.list == info_of(data / LIST_FILE)) return chain;
    }
    const auto lock = lock_chain_files(data);
    return lock ? load_chain_files(*lock, now) : fail(fault);
}

Result<LoadedChain> load_chain_files(const ChainLock& lock, UnixTime now) {
    return load_once(lock.data, &lock, now);
}

bool chain_files_changed(const Path& data, const ChainFileStamp& stamp) {
    // A fold replaces the list before it removes the log, so in this order it cannot slip between the two looks.
    return info_of(data / LOG_FILE) != stamp.log || info_of(data / LIST_FILE) != stamp.list;
}

std::optional<LoadedChain> load_appended_blocks(const Path& data, const ChainFileStamp& stamp, const HashedBlock* tip,
                                                UnixTime now) {
    const auto list_is_unchanged = [&] { return stamp.list && info_of(data / LIST_FILE) == stamp.list; };
    if (!list_is_unchanged()) return std::nullopt;
    auto log = read_blocks_log(data / LOG_FILE, stamp.log_len);
    if (!log || !log->info || log->info->size < stamp.log_len) return std::nullopt;
    if (stamp.log && !stamp.log->same_file(*log->info)) return std::nullopt;

    LoadedChain chain{{}, true, stamp};
    if (!merge_log(chain, tip, *std::move(log), now) || !list_is_unchanged()) return std::nullopt;
    return chain;
}

Result<void> save_chain_block(const ChainLock& lock, ChainFileStamp& stamp, std::span<const SharedBlock> chain,
                              const SharedBlock& block) {
    return save_chain_blocks(lock, stamp, chain, {&block, 1});
}

Result<void> save_chain_blocks(const ChainLock& lock, ChainFileStamp& stamp, std::span<const SharedBlock> chain,
                               std::span<const SharedBlock> added) {
    if (chain_files_changed(lock.data, stamp)) return fail("{}", CHAIN_CHANGED_TEXT);
    if (!fold_is_due(stamp, added)) return append_log_lines(lock.data, stamp, added);
    std::vector<SharedBlock> blocks(chain.begin(), chain.end());
    blocks.insert(blocks.end(), added.begin(), added.end());
    return rewrite_chain_files(lock.data, stamp, blocks);
}

Result<void> replace_chain_files(const ChainLock& lock, ChainFileStamp& stamp, std::span<const SharedBlock> chain,
                                 std::span<const SharedBlock> new_chain) {
    if (chain_files_changed(lock.data, stamp)) return fail("{}", CHAIN_CHANGED_TEXT);
    if (stamp.log && new_chain.size() < chain.size()) {
        // After a kill, the old log would stick out above the shorter list and not link. So it goes first.
        KOV_TRY(write_blocks_file(lock.data, chain));
        KOV_TRY(remove_log(lock.data));
    }
    return rewrite_chain_files(lock.data, stamp, new_chain);
}

void shred_chain_file_leftovers(const ChainLock& lock) {
    shred_old_copy(lock.data / LIST_FILE, lock.data / PART_FILE);
    shred_old_copies(lock.data / LIST_FILE);
}

}  // namespace kov::node
