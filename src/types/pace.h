#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/result.h"

/// How fast the chain may grow: the rule on block times, and the difficulty that holds mining to a block a minute.
namespace kov::types {

struct Block;

inline constexpr uint64_t TARGET_BLOCK_SECS = 60;
/// How far a block may be ahead of the local clock.
inline constexpr uint64_t MAX_CLOCK_LEAD_SECS = 120;
inline constexpr uint64_t MAX_BLOCK_GAP_SECS = 600;
inline constexpr uint64_t MIN_TEXT_BLOCK_GAP_SECS = 60;

inline constexpr uint32_t MIN_WORK_BITS = 18;
inline constexpr uint32_t MAX_WORK_BITS = 64;
/// The difficulty follows this many mined blocks.
inline constexpr size_t RETARGET_WINDOW = 60;

/// All times are Unix seconds. The first block has no parent.
Result<void> check_block_time(std::optional<uint64_t> parent_time, uint64_t time, bool mined, uint64_t now);

/// What the difficulty rule needs of a mined block.
struct WorkSample {
    uint64_t timestamp = 0;
    uint32_t work_bits = 0;
};

/// The leading zero bits that the next work hash needs, from the mined blocks in height order. It looks only at the
/// last RETARGET_WINDOW of them, and moves one bit when they came more than twice too fast or too slowly.
uint32_t next_work_bits(std::span<const WorkSample> mined);
/// The same from blocks of any kind, in any order.
uint32_t next_work_bits(std::span<const Block> blocks);

}  // namespace kov::types
