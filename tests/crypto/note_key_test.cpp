#include "crypto/note_key.h"

#include <gtest/gtest.h>

#include "crypto/inputs.h"

// The pinned values come from expected_values.py.

namespace kov::crypto {
namespace {

using namespace test;

TEST(NoteKey, EveryVersionMatchesTheModel) {
    const SharedSecret x25519 = counting_secret<32>(1);
    const SharedSecret mlkem = counting_secret<32>(2);
    const SharedSecret hqc = counting_secret<32>(3);
    const NoteKeyContext context{counting<32>(4), counting<32>(5), {counting<32>(6), counting<32>(7)}};

    EXPECT_EQ(to_hex(derive_note_key_legacy_v1(x25519, context)),
              "8f1c0e40bb9a1559b16bf7dd93ee283a1c8416e7fa8eb6e845a260be8e969e06");
    EXPECT_EQ(to_hex(derive_note_key_hybrid_v1(x25519, mlkem, context)),
              "3bcb78342080dfdc2842359d95fdd030fd84aed8924de6e799012cd8c8dfebbd");
    EXPECT_EQ(to_hex(derive_note_key_hybrid_v2(x25519, {mlkem, counting<1088>(8), counting<1184>(10)},
                                               {hqc, counting<8978>(9), counting<4514>(11)}, context)),
              "6747696c81ed9a059ccb3105c9418aa3014300f9006594c837ae6ef4ae22303a");
}

}  // namespace
}  // namespace kov::crypto
