#include "node/store/block_list.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>

#include "base/arithmetic.h"
#include "base/json/json.h"
#include "base/parallel.h"
#include "base/utf8.h"
#include "platform/page_buffer.h"
#include "types/pace.h"

namespace kov::node {
namespace {

using platform::File;
using platform::IoResult;

/// What stands between two blocks of a list that this program wrote. It cannot stand inside a string.
constexpr std::string_view BLOCK_SEAM = R"(},{"header":)";
constexpr std::uint64_t SEGMENT_BYTES = 1 << 20;
constexpr std::size_t SEAM_SEARCH_BYTES = 32 << 10;
constexpr std::size_t BLOCKS_PER_WRITE = 4;

/// Runs `body` for each index on all cores, and lends it a buffer that stays with its thread: touching fresh memory
/// costs more than filling it. After the first false it starts no further index, and gives false itself.
bool all_with_buffer(std::size_t count, const std::function<bool(std::size_t, std::string&)>& body) {
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> ok = true;
    parallel_for(std::min(count, worker_count()), [&](std::size_t) {
        std::string buffer;
        for (std::size_t index = next++; index < count && ok; index = next++) {
            if (!body(index, buffer)) ok = false;
        }
    });
    return ok;
}

IoResult<void> read_range(const File& file, std::uint64_t offset, std::uint64_t length, std::string& out) {
    out.resize(length);
    out.resize(KOV_TRY(file.read_at(offset, {reinterpret_cast<std::uint8_t*>(out.data()), out.size()})));
    return {};
}

/// The offset of the comma of the first seam that starts in [from, to).
std::optional<std::uint64_t> find_seam(const File& file, std::uint64_t from, std::uint64_t to, std::string& buffer) {
    for (std::uint64_t offset = from; offset < to; offset += SEAM_SEARCH_BYTES) {
        if (!read_range(file, offset, SEAM_SEARCH_BYTES + BLOCK_SEAM.size() - 1, buffer)) break;
        const std::size_t found = buffer.find(BLOCK_SEAM);
        if (found != std::string::npos) return offset + found + 1;
    }
    return std::nullopt;
}

/// The first and the last offset of the file, and between them a seam about every SEGMENT_BYTES.
std::vector<std::uint64_t> find_cuts(const File& file, std::uint64_t size) {
    std::vector<std::optional<std::uint64_t>> seams(div_ceil(size, SEGMENT_BYTES) - 1);
    all_with_buffer(seams.size(), [&](std::size_t index, std::string& buffer) {
        const std::uint64_t from = (index + 1) * SEGMENT_BYTES;
        seams[index] = find_seam(file, from, std::min(from + SEGMENT_BYTES, size), buffer);
        return true;
    });
    std::vector<std::uint64_t> cuts{0};
    for (const auto& seam : seams) {
        if (seam) cuts.push_back(*seam);
    }
    cuts.push_back(size - 1);
    return cuts;
}

/// With the commas at its ends turned into brackets, a segment is a list of its own. If all of them parse, so does
/// the whole, to the same blocks. A seam that was guessed wrong leaves a segment that does not parse.
std::optional<std::vector<SharedBlock>> read_in_segments(const File& file, std::uint64_t size) {
    if (size == 0) return std::nullopt;
    const std::vector<std::uint64_t> cuts = find_cuts(file, size);
    std::vector<std::vector<SharedBlock>> segments(cuts.size() - 1);
    const bool parsed = all_with_buffer(segments.size(), [&](std::size_t index, std::string& text) {
        const std::uint64_t length = cuts[index + 1] - cuts[index] + 1;
        if (!read_range(file, cuts[index], length, text) || text.size() != length) return false;
        if (index > 0) text.front() = '[';
        if (index + 1 < segments.size()) text.back() = ']';
        auto blocks = json::parse<std::vector<types::Block>>(std::string_view(text));
        if (!blocks) return false;
        for (types::Block& block : *blocks) segments[index].push_back(share_block(std::move(block)));
        return true;
    });
    if (!parsed) return std::nullopt;

    std::vector<SharedBlock> blocks;
    for (auto& segment : segments) std::ranges::move(segment, std::back_inserter(blocks));
    return blocks;
}

std::vector<std::string_view> complete_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        if (end > 0) lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

Result<void> check_heights_differ(std::span<const SharedBlock> sorted) {
    const auto twin = std::ranges::adjacent_find(sorted, {}, &HashedBlock::height);
    if (twin != sorted.end()) return fail("duplicate height {}", (*twin)->height());
    return {};
}

}  // namespace

Result<std::vector<SharedBlock>, BlockListError> read_blocks_file(const Path& path) {
    const File file = KOV_TRY(File::open(path, File::Mode::read));
    const std::uint64_t size = KOV_TRY(file.info()).size;
    if (auto blocks = read_in_segments(file, size)) return *std::move(blocks);

    // Only a reader that starts at the top can name the first fault and its place.
    std::string text;
    KOV_TRY(read_range(file, 0, size, text));
    if (!is_utf8(text)) return fail(BlockListError::damage(Error("stream did not contain valid UTF-8")));
    auto blocks = json::parse<std::vector<types::Block>>(std::string_view(text));
    if (!blocks) return fail(BlockListError::damage(blocks.error()));
    return share_blocks(*std::move(blocks));
}

Result<void> write_block_list(const Path& path, std::span<const SharedBlock> blocks) {
    // Each block follows one character, a bracket or a comma. Its size is known, so any thread can put it in its place.
    std::vector<std::uint64_t> offsets{0};
    for (const SharedBlock& block : blocks) offsets.push_back(offsets.back() + 1 + block->json_size());

    File file = KOV_TRY(File::open(path, File::Mode::create));
    std::mutex file_mutex;
    IoResult<void> written;
    all_with_buffer(div_ceil(blocks.size(), BLOCKS_PER_WRITE), [&](std::size_t run, std::string& text) {
        const std::size_t first = run * BLOCKS_PER_WRITE;
        const std::size_t end = std::min(first + BLOCKS_PER_WRITE, blocks.size());
        text.clear();
        for (std::size_t index = first; index < end; ++index) {
            text += index == 0 ? '[' : ',';
            json::append_compact(text, blocks[index]->block());
        }
        ensure(text.size() == offsets[end] - offsets[first], "a block's JSON differs from its known size");
        const std::scoped_lock lock(file_mutex);
        if (written) written = file.write_at(offsets[first], bytes_of(text));
        return written.has_value();
    });
    KOV_TRY(written);
    KOV_TRY(file.write_at(offsets.back(), bytes_of(blocks.empty() ? "[]" : "]")));
    KOV_TRY(file.sync());
    return {};
}

Result<BlocksLog> read_blocks_log(const Path& path, std::uint64_t offset) {
    const auto named = [&](auto result) { return prefixed(std::move(result), "{}", path_text(path)); };
    auto opened = File::open(path, File::Mode::read);
    if (!opened && opened.error().not_found()) return BlocksLog{};
    const File file = KOV_TRY(named(std::move(opened)));
    const platform::FileInfo info = KOV_TRY(named(file.info()));
    if (info.size <= offset) return BlocksLog{{}, offset, info};

    const platform::PageBuffer buffer(info.size - offset);
    const ByteSpan bytes(static_cast<std::uint8_t*>(buffer.data()), info.size - offset);
    const std::string_view text = text_of(bytes.first(KOV_TRY(named(file.read_at(offset, bytes)))));

    const std::vector<std::string_view> lines = complete_lines(text);
    std::vector<Result<SharedBlock>> parsed(lines.size());
    parallel_for(lines.size(), [&](std::size_t index) {
        auto block = json::parse<types::Block>(lines[index]);
        parsed[index] = block ? Result<SharedBlock>(share_block(*std::move(block))) : fail(block.error());
    });

    const std::size_t last_line_feed = text.rfind('\n');
    BlocksLog log{{}, offset + (last_line_feed == std::string_view::npos ? 0 : last_line_feed + 1), info};
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::uint64_t start = offset + static_cast<std::uint64_t>(lines[index].data() - text.data());
        log.blocks.push_back(
            KOV_TRY(prefixed(std::move(parsed[index]), "{} is damaged at byte {}", path_text(path), start)));
    }
    return log;
}

Result<void> check_chain_links(std::span<const SharedBlock> blocks, UnixTime now) {
    if (blocks.empty()) return {};
    const types::BlockHeader& first = blocks.front()->header();
    if (first.height != 1) return fail("chain does not start at height 1");
    if (!first.parent_hash.is_zero()) return fail("height 1 parent is not empty");
    KOV_TRY(types::check_block_time(std::nullopt, first.timestamp, blocks.front()->is_mined(), now));
    KOV_TRY(check_heights_differ(blocks));
    for (std::size_t index = 1; index < blocks.size(); ++index) {
        const HashedBlock& parent = *blocks[index - 1];
        const HashedBlock& block = *blocks[index];
        if (block.height() != parent.height() + 1) return fail("gap before height {}", block.height());
        if (block.header().parent_hash != parent.id()) return fail("parent mismatch at height {}", block.height());
        KOV_TRY(types::check_block_time(parent.header().timestamp, block.header().timestamp, block.is_mined(), now));
    }
    return {};
}

}  // namespace kov::node
