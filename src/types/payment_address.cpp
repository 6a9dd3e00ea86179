#include "types/payment_address.h"

#include "base/hex.h"
#include "base/text.h"
#include "base/utf8.h"
#include "hash/blake2s.h"
#include "proof/field/modular.h"

namespace kov::types {
namespace {

constexpr std::size_t SHORTEST_VERSION_1_MLKEM_KEY = 32;

std::unexpected<Error> too_short() {
    return fail("address too short");
}

ByteArray<2> length_word(const Bytes& key) {
    return le_bytes(static_cast<std::uint16_t>(key.size()));
}

/// No spend key hashes to any other value, so a note paid to one would be lost.
bool is_field_hash(const OwnerTag& owner) {
    for (ByteReader words(owner); !words.at_end();) {
        if (*words.take_le<std::uint64_t>() >= proof::FIELD_ORDER) return false;
    }
    return true;
}

/// Everything after the X25519 key in versions 2 and 3.
Result<void> read_sized_keys(ByteReader& reader, PaymentAddress& address) {
    const auto mlkem_size = reader.take_le<std::uint16_t>();
    const auto mlkem_ek = mlkem_size ? reader.take(*mlkem_size) : std::nullopt;
    const auto hqc_size = mlkem_ek ? reader.take_le<std::uint16_t>() : std::nullopt;
    if (!hqc_size) return too_short();

    const bool has_owner = address.version == ADDRESS_VERSION;
    if (reader.rest().size() != *hqc_size + (has_owner ? sizeof(OwnerTag) : 0)) return fail("address length mismatch");
    address.mlkem_ek = to_bytes(*mlkem_ek);
    address.hqc_ek = to_bytes(*reader.take(*hqc_size));
    address.spend_owner = reader.take_array<sizeof(OwnerTag)>();

    if (has_owner && !is_field_hash(*address.spend_owner)) return fail("bad spend owner in address");
    if (address.hqc_ek.empty()) return fail("address has no code-based lock");
    return {};
}

}  // namespace

std::string encode_payment_address(const PaymentAddress& address) {
    ensure(address.version == ADDRESS_VERSION && address.spend_owner, "only current addresses are written");
    return std::string(ADDRESS_PREFIX) +
           to_hex(concat(le_bytes(address.version), address.x25519_pk, length_word(address.mlkem_ek), address.mlkem_ek,
                         length_word(address.hqc_ek), address.hqc_ek, *address.spend_owner));
}

Result<PaymentAddress> parse_payment_address(std::string_view text) {
    const auto bytes = from_hex(KOV_TRY(strip_address_prefix(text)));
    if (!bytes) return fail("bad address hex");

    ByteReader reader(*bytes);
    const auto version = reader.take_le<std::uint8_t>();
    if (!version) return fail("empty address");
    const auto x25519_pk = reader.take_array<32>();
    if (!x25519_pk) return too_short();
    if (*version == 0 || *version > ADDRESS_VERSION) return fail("unsupported recv version {}", *version);

    PaymentAddress address;
    address.version = *version;
    address.x25519_pk = *x25519_pk;
    if (*version == 1) {
        if (reader.rest().size() < SHORTEST_VERSION_1_MLKEM_KEY) return too_short();
        address.mlkem_ek = to_bytes(reader.rest());
    } else {
        KOV_TRY(read_sized_keys(reader, address));
    }
    return address;
}

Result<std::string_view> strip_address_prefix(std::string_view text) {
    text = trim(text);
    if (to_ascii_lower(text.substr(0, ADDRESS_PREFIX.size())) != to_ascii_lower(ADDRESS_PREFIX)) {
        return fail("address must start with {}", ADDRESS_PREFIX);
    }
    return text.substr(ADDRESS_PREFIX.size());
}

bool looks_like_payment_address(std::string_view text) {
    return strip_address_prefix(text).has_value();
}

OwnerTag address_owner_tag(const PaymentAddress& address) {
    if (address.spend_owner) return *address.spend_owner;
    return hash::Blake2s("kov.wallet.owner.v1").update(address.x25519_pk).update(address.mlkem_ek).finish();
}

}  // namespace kov::types
