#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"

/// The unit of a mix message. Only the sender and the exit hop ever see one in the clear.
namespace kov::net {

inline constexpr size_t MIX_CELL_BYTES = 1'024;
inline constexpr size_t MIX_CELL_DATA_BYTES = 993;
inline constexpr size_t MAX_MIX_CELLS = 256;
inline constexpr size_t MAX_MIX_MESSAGE_BYTES = MAX_MIX_CELLS * MIX_CELL_DATA_BYTES;

using MixCell = ByteArray<MIX_CELL_BYTES>;

/// What a data cell holds of its message.
struct MixFragment {
    uint64_t message_id = 0;
    /// Below `count`.
    uint16_t index = 0;
    uint16_t count = 0;
    /// Points into the cell.
    ByteView data;
};

/// In order, under a fresh random id. Fails for an empty message and for one that is too large.
Result<std::vector<MixCell>> cut_mix_message(ByteView message);
MixCell make_cover_cell();

/// Whether the cell still begins with its zeros. Any change on the way scrambles all of it, those included.
bool is_intact_cell(const MixCell& cell);
bool is_cover_cell(const MixCell& cell);
/// Nothing unless it is a well-formed data cell.
std::optional<MixFragment> read_mix_fragment(const MixCell& cell);

}  // namespace kov::net
