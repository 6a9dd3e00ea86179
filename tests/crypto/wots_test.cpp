#include "crypto/wots.h"

#include <gtest/gtest.h>

#include "crypto/inputs.h"
#include "support/variants.h"

// The pinned values come from expected_values.py.

namespace kov::crypto {
namespace {

using namespace test;

TEST(Wots, MatchesTheModel) {
    const WotsKey key{counting_secret<32>(0), counting<32>(32)};
    for_each_isa([&] {
        HashNode public_key;
        wots_public_keys({&key, 1}, {&public_key, 1});
        EXPECT_EQ(to_hex(public_key), "db5e902ae0e0c7660a69bdce76a2775cf6141f0f8526a761346978d4aa3283b2");

        const WotsSignature signature = wots_sign(key, bytes_of("abc"));
        Bytes chains;
        for (const HashNode& value : signature.chains) append(chains, value);
        EXPECT_EQ(sha256_hex(chains), "29777af56c0a2f0c9b637909ec37919d87d20bb88c8c3835e5ded8dea6baa1c9");

        EXPECT_EQ(wots_public_key_from_signature(bytes_of("abc"), signature), public_key);
        EXPECT_NE(wots_public_key_from_signature(bytes_of("abd"), signature).value(), public_key);
    });
}

}  // namespace
}  // namespace kov::crypto
