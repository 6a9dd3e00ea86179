#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "crypto/xwing.h"

namespace kov::net {

inline constexpr size_t MIX_ROUTE_HOPS = 3;
/// All the room that a packet has for the address of a next hop.
inline constexpr size_t MAX_MIX_ADDRESS_BYTES = 63;

/// What a sender must know of a hop.
struct MixHop {
    /// "host:port".
    std::string addr;
    crypto::XWingPublicKey pk;

    bool operator==(const MixHop&) const = default;
};

/// Entry, middle, exit.
using MixRoute = std::array<MixHop, MIX_ROUTE_HOPS>;

Result<void> check_mix_address(std::string_view address);

/// Reads "host:port=<hex key>".
Result<MixHop> parse_mix_hop(std::string_view text);

/// Fails unless there are exactly three.
Result<MixRoute> mix_route_of(std::span<const MixHop> hops);

}  // namespace kov::net
