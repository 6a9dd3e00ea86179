#include "types/payment_address.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "support/results.h"

namespace kov::types {
namespace {

using test::must;
using test::outcome;

const std::string X25519(64, '1');
const std::string OWNER = std::string(48, '0') + "00000000ffffffff";
const std::string KEYS = X25519 + "0200aabb" + "0300ccddee";

TEST(PaymentAddress, ReadsAndWritesTheCurrentLayout) {
    const PaymentAddress address =
        must(parse_payment_address("\u00a0 kOv03" + X25519 + "0200AABB0300ccddee" + OWNER + "\n"));
    EXPECT_EQ(to_hex(address.x25519_pk), X25519);
    EXPECT_EQ(to_hex(address.mlkem_ek), "aabb");
    EXPECT_EQ(to_hex(address.hqc_ek), "ccddee");
    EXPECT_EQ(to_hex(address_owner_tag(address)), OWNER);
    EXPECT_EQ(encode_payment_address(address), "KOV03" + KEYS + OWNER);
}

TEST(PaymentAddress, OlderVersionsAreNamedByTheirFirstTwoKeys) {
    const std::string mlkem(64, '2');
    for (const std::string& text : {"KOV01" + X25519 + mlkem, "KOV02" + X25519 + "2000" + mlkem + "0100ff"}) {
        const PaymentAddress address = must(parse_payment_address(text));
        EXPECT_FALSE(address.spend_owner);
        EXPECT_EQ(to_hex(address_owner_tag(address)),
                  "de399bf49a53d3bb6ddc18e7b558aa4dd48ccaf712331973256801504fded28e");
    }
}

TEST(PaymentAddress, EachFaultHasItsText) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "address must start with KOV"},
        {"KO", "address must start with KOV"},
        {"KOV 03", "bad address hex"},
        {"KOV030", "bad address hex"},
        {"KOV", "empty address"},
        {"KOV" + X25519, "address too short"},
        {"KOV00" + X25519, "unsupported recv version 0"},
        {"KOV09" + X25519, "unsupported recv version 9"},
        {"KOV01" + X25519 + std::string(62, '2'), "address too short"},
        {"KOV03" + X25519 + "02", "address too short"},
        {"KOV03" + X25519 + "ffffaabb0300", "address too short"},
        {"KOV03" + X25519 + "0200aabb03", "address too short"},
        {"KOV03" + KEYS, "address length mismatch"},
        {"KOV03" + KEYS + OWNER + "00", "address length mismatch"},
        {"KOV02" + KEYS + OWNER, "address length mismatch"},
        {"KOV03" + KEYS + std::string(48, '0') + "01000000ffffffff", "bad spend owner in address"},
        {"KOV02" + X25519 + "0200aabb0000", "address has no code-based lock"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(outcome(parse_payment_address(text)), error) << text;
}

}  // namespace
}  // namespace kov::types
