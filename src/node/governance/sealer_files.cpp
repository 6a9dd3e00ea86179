#include "node/governance/sealer_files.h"

#include "base/hex.h"
#include "base/json/value.h"
#include "platform/whole_file.h"

namespace kov::node {
namespace {

template <class Vector = Bytes>
Result<Vector> decode(std::string_view hex) {
    Vector bytes(hex.size() / 2);
    if (!decode_hex(hex, bytes)) return fail("{}", hex_fault(hex));
    return bytes;
}

}  // namespace

std::string sealer_offer_text(const types::SealerAdd& offer) {
    return json::to_pretty(json::Object{
        {"offer_slh", to_hex(offer.offer_slh)},
        {"offer_xmss", to_hex(offer.offer_xmss)},
        {"payout_addr", offer.payout_addr},
        {"payout_owner", to_hex(offer.payout_owner)},
        {"slh_pk", to_hex(offer.slh_pk)},
        {"xmss_root", to_hex(offer.xmss_root)},
    });
}

Result<types::SealerAdd> parse_sealer_offer(std::string_view text) {
    const json::Value file = KOV_TRY(json::parse<json::Value>(text));
    for (const std::string_view key : {"xmss_root", "slh_pk", "payout_owner", "offer_xmss", "offer_slh"}) {
        if (!file.get(key).as_string()) return fail("offer needs {}", key);
    }
    const auto bytes_at = [&file](std::string_view key) { return decode(*file.get(key).as_string()); };

    types::SealerAdd offer;
    const Bytes root = KOV_TRY(bytes_at("xmss_root"));
    offer.slh_pk = KOV_TRY(bytes_at("slh_pk"));
    const Bytes owner = KOV_TRY(bytes_at("payout_owner"));
    if (root.size() != offer.xmss_root.size() || owner.size() != offer.payout_owner.size()) {
        return fail("xmss_root and payout_owner must be 32 bytes");
    }
    copy_bytes(offer.xmss_root, root);
    copy_bytes(offer.payout_owner, owner);
    if (const std::string* address = file.get("payout_addr").as_string()) offer.payout_addr = *address;
    offer.offer_xmss = KOV_TRY(bytes_at("offer_xmss"));
    offer.offer_slh = KOV_TRY(bytes_at("offer_slh"));
    return offer;
}

Result<Path> write_share_file(const Path& folder, const crypto::ShamirShare& share) {
    Path path = folder / fmt::format("slh-share-{}.json", share.x);
    const std::string text = json::to_pretty(json::Object{{"c", to_hex(share.y)}, {"x", share.x}});
    KOV_TRY(platform::write_file_atomic(path, text, platform::Access::owner));
    return path;
}

Result<crypto::ShamirShare> read_share_file(const Path& path) {
    const std::string text = KOV_TRY(platform::read_text_file(path));
    const json::Value file = KOV_TRY(json::parse<json::Value>(text));
    const auto x = file.get("x").as_unsigned();
    if (!x) return fail("share needs x");
    const std::string* hex = file.get("c").as_string();
    if (!hex) return fail("share needs c");
    SecretBytes y = KOV_TRY(decode<SecretBytes>(*hex));
    return crypto::ShamirShare{.x = static_cast<std::uint8_t>(*x), .y = std::move(y)};
}

}  // namespace kov::node
