#include "miner/premine.h"

#include "base/arithmetic.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "base/utf8.h"
#include "node/store/chain_files.h"
#include "platform/whole_file.h"

namespace kov::miner {
namespace {

constexpr std::uint64_t SPARE_BYTES = 32 << 20;
constexpr std::uint64_t FILL_CHUNK_BYTES = 1 << 20;

constexpr std::string_view BLOCK_LIST_FILE = "blocks.json";
constexpr std::string_view COPY_FOLDER = "pre-mine";
constexpr std::array<std::string_view, 5> COPIED_FILES{BLOCK_LIST_FILE, "blocks.json.log", "ledger.json", "tombs.json",
                                                       "text.json"};

Result<void> fill_with_zeros(const Path& path, std::uint64_t size) {
    const ScopeExit discard([&] { ignore_failure(platform::remove_file(path)); });
    platform::File file = KOV_TRY(platform::File::open(path, platform::File::Mode::create));
    const Bytes zeros(FILL_CHUNK_BYTES);
    for (std::uint64_t written = 0; written < size; written += FILL_CHUNK_BYTES) {
        KOV_TRY(file.write_at(written, ByteView(zeros).first(std::min(FILL_CHUNK_BYTES, size - written))));
    }
    KOV_TRY(file.sync());
    return {};
}

/// Nothing for a file that is not there.
Result<std::optional<platform::FileInfo>> info_if_present(const Path& path) {
    const auto info = platform::file_info(path);
    if (!info && info.error().not_found()) return std::nullopt;
    return std::optional(KOV_TRY(info));
}

Result<void> replace_with_copy(const Path& from, const Path& to) {
    return platform::write_file_atomic(to, KOV_TRY(platform::read_file(from)));
}

Path marker_of(const Path& copy) {
    return platform::sibling_path_with_suffix(copy, "missing");
}

}  // namespace

Result<void> prove_disk_room(const Path& data) {
    const auto list = KOV_TRY(info_if_present(data / BLOCK_LIST_FILE));
    const std::uint64_t need = saturating_add(SPARE_BYTES, list ? list->size : 0);
    const Path record = data / "disk-room.txt";
    if (parse_unsigned<std::uint64_t>(trim(platform::read_text_file(record).value_or(""))) >= need) return {};

    KOV_TRY(prefixed(fill_with_zeros(data / "disk-reserve.bin", need), "disk is not ready for the chain"));
    return platform::write_file_atomic(record, std::to_string(need));
}

Result<void> PremineCopy::save_file(std::string_view name) {
    const Path copy = data_ / COPY_FOLDER / name;
    const auto live = KOV_TRY(info_if_present(data_ / name));
    if (!live) {
        copied_.erase(name);
        ignore_failure(platform::remove_file(copy));
        return platform::is_file(marker_of(copy)) ? Result<void>() : platform::write_file_atomic(marker_of(copy), "");
    }
    if (copied_.contains(name) && copied_[name] == *live && platform::is_file(copy)) return {};
    KOV_TRY(replace_with_copy(data_ / name, copy));
    copied_[name] = *live;
    ignore_failure(platform::remove_file(marker_of(copy)));
    return {};
}

Result<void> PremineCopy::save() {
    complete_ = false;
    // A fold between two copies would leave a log that does not follow its list.
    const node::ChainLock lock = KOV_TRY(node::lock_chain_files(data_));
    for (const std::string_view name : COPIED_FILES) KOV_TRY(save_file(name));
    complete_ = true;
    return {};
}

Result<void> PremineCopy::restore() const {
    if (!complete_ || !platform::is_directory(data_ / COPY_FOLDER)) return fail("no saved chain to restore");
    const node::ChainLock lock = KOV_TRY(node::lock_chain_files(data_));
    for (const std::string_view name : COPIED_FILES) {
        if (copied_.contains(name)) {
            KOV_TRY(replace_with_copy(data_ / COPY_FOLDER / name, data_ / name));
        } else if (platform::path_exists(data_ / name)) {
            KOV_TRY(platform::remove_file(data_ / name));
        }
    }
    return {};
}

}  // namespace kov::miner
