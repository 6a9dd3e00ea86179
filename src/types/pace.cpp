#include "types/pace.h"

#include <algorithm>
#include <vector>

#include "base/arithmetic.h"
#include "types/block.h"

namespace kov::types {

Result<void> check_block_time(std::optional<uint64_t> parent_time, uint64_t time, bool mined, uint64_t now) {
    if (time == 0 || time > saturating_add(now, MAX_CLOCK_LEAD_SECS)) {
        return fail("block time is outside the chain clock");
    }
    if (!parent_time) return {};
    if (time < *parent_time) return fail("block time moves backward");
    if (time > saturating_add(*parent_time, MAX_BLOCK_GAP_SECS)) return fail("block time jumps too far");
    if (!mined && time < saturating_add(*parent_time, MIN_TEXT_BLOCK_GAP_SECS)) {
        return fail("text block is under one minute");
    }
    return {};
}

uint32_t next_work_bits(std::span<const WorkSample> mined) {
    if (mined.empty()) return MIN_WORK_BITS;
    const auto window = mined.last(std::min(mined.size(), RETARGET_WINDOW));
    uint32_t bits = window.back().work_bits == 0 ? MIN_WORK_BITS : window.back().work_bits;
    if (window.size() > 1) {
        const uint64_t expected = (window.size() - 1) * TARGET_BLOCK_SECS;
        const uint64_t elapsed = saturating_sub(window.back().timestamp, window.front().timestamp);
        if (saturating_add(elapsed, elapsed) < expected && bits < MAX_WORK_BITS) ++bits;
        if (elapsed > 2 * expected) --bits;
    }
    return std::clamp(bits, MIN_WORK_BITS, MAX_WORK_BITS);
}

uint32_t next_work_bits(std::span<const Block> blocks) {
    std::vector<const Block*> mined;
    for (const Block& block : blocks) {
        if (is_mined(block)) mined.push_back(&block);
    }
    std::stable_sort(mined.begin(), mined.end(),
                     [](const Block* a, const Block* b) { return a->header.height < b->header.height; });
    std::vector<WorkSample> samples;
    samples.reserve(mined.size());
    for (const Block* block : mined) samples.push_back({block->header.timestamp, block->work_bits});
    return next_work_bits(samples);
}

}  // namespace kov::types
