#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

/// Media fees as users type and read them. Amounts are base units.
namespace kov::types {

/// Base units in one KOV.
inline constexpr uint64_t COIN = 100'000'000;
inline constexpr uint64_t MAX_FEE = COIN;

/// "free", "0.05 KOV", and "1 KOV" for MAX_FEE or more.
std::string format_fee_amount(uint64_t amount);

/// A number with a point is coins. Without one, 0 and 1 are coins and anything larger is base units.
Result<uint64_t> parse_fee_amount(std::string_view text);

}  // namespace kov::types
