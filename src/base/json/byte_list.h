#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"

/// The inner loops for bytes written as "12,0,255", which is nearly all that a chain file holds.
namespace kov::json {

struct ByteRun {
    size_t count = 0;        ///< Bytes decoded.
    size_t text_length = 0;  ///< Characters taken, the last comma included.
};

/// Decodes leading numbers that are written exactly as the writer writes them and directly followed by a comma.
///
/// It stops at anything else, when `out` is full, and shortly before the end of `text`. It never judges: the general
/// reader goes on from where it stopped, so both accept the same texts and every refusal has one source.
ByteRun decode_byte_run(std::string_view text, std::span<uint8_t> out);

/// One more than the commas before the first closing bracket: no list of numbers that starts here is longer.
size_t byte_list_bound(std::string_view text);

/// The length of `bytes` as decimal numbers with a comma after each.
size_t byte_run_length(ByteView bytes);

/// How far encode_byte_run() may write past the end of its text.
inline constexpr size_t BYTE_RUN_SLACK = 2;

/// Writes those numbers and commas. `out` needs room for byte_run_length() + BYTE_RUN_SLACK characters.
void encode_byte_run(ByteView bytes, char* out);

}  // namespace kov::json
