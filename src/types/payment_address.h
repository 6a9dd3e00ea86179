#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "types/ids.h"

/// The text that a user gives out to be paid or written to: "KOV" and the hex of
///
///     version  X25519 key  length  ML-KEM key  length  HQC key  spend owner
///
/// with 16-bit little-endian lengths. Version 2 has no spend owner; version 1 has the first two keys and no lengths.
namespace kov::types {

inline constexpr std::string_view ADDRESS_PREFIX = "KOV";
inline constexpr std::uint8_t ADDRESS_VERSION = 3;

/// The keys are as long as the text says: whether they are keys at all shows only when something is sealed to them.
struct PaymentAddress {
    std::uint8_t version = ADDRESS_VERSION;
    ByteArray<32> x25519_pk{};
    Bytes mlkem_ek;
    /// Empty in version 1.
    Bytes hqc_ek;
    /// From version 3 on. Without it an address cannot be paid.
    std::optional<OwnerTag> spend_owner;

    bool operator==(const PaymentAddress&) const = default;
};

/// Only addresses of the current version are ever written.
std::string encode_payment_address(const PaymentAddress& address);

/// White space around the text and the case of its letters do not matter.
Result<PaymentAddress> parse_payment_address(std::string_view text);

/// What follows the prefix in the trimmed text.
Result<std::string_view> strip_address_prefix(std::string_view text);

/// Looks at the prefix only.
bool looks_like_payment_address(std::string_view text);

/// The spend owner or, for an older address, a digest of its first two keys.
OwnerTag address_owner_tag(const PaymentAddress& address);

}  // namespace kov::types
