#include "net/mix/hop.h"

#include "base/hex.h"
#include "base/utf8.h"

namespace kov::net {

Result<void> check_mix_address(std::string_view address) {
    if (address.size() > MAX_MIX_ADDRESS_BYTES) return fail("hop address is too long");
    return {};
}

Result<MixHop> parse_mix_hop(std::string_view text) {
    const size_t equals = text.rfind('=');
    if (equals == std::string_view::npos) return fail("hop must look like host:port=<hex key>");
    const std::string_view key = trim(text.substr(equals + 1));
    if (const std::string fault = hex_fault(key); !fault.empty()) return fail("hop key: {}", fault);

    MixHop hop{std::string(text.substr(0, equals)), {}};
    if (!decode_hex(key, hop.pk)) return fail("hop key has the wrong length");
    KOV_TRY(check_mix_address(hop.addr));
    return hop;
}

Result<MixRoute> mix_route_of(std::span<const MixHop> hops) {
    if (hops.size() != MIX_ROUTE_HOPS) return fail("a route needs exactly {} hops", MIX_ROUTE_HOPS);
    return MixRoute{hops[0], hops[1], hops[2]};
}

}  // namespace kov::net
