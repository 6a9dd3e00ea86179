#include "crypto/slh_dsa.h"

#include <gtest/gtest.h>

#include "crypto/inputs.h"
#include "crypto/known_answers.h"
#include "support/data.h"
#include "support/results.h"
#include "support/variants.h"

namespace kov::crypto {
namespace {

using namespace test;

Bytes check_answer(const SignatureAnswer& answer) {
    const SlhKeypair keypair = must(slh_keypair_from_seed(unhex(answer.seed)));
    EXPECT_EQ(to_hex(keypair.pk), answer.public_key);
    EXPECT_EQ(to_hex(keypair.sk), std::string(answer.seed.substr(0, 96)).append(answer.public_key));
    const Bytes signature = slh_sign(keypair, unhex(answer.message));
    EXPECT_EQ(sha256_hex(signature), answer.signature_sha256);
    EXPECT_TRUE(slh_verify(keypair.pk, unhex(answer.message), signature));
    return signature;
}

TEST(SlhDsa, MatchesAKnownAnswerInEveryVariant) {
    for_each_isa([] { check_answer(SLH_ANSWERS[0]); });
}

TEST(SlhDsa, RefusesAnyChange) {
    const SignatureAnswer& answer = SLH_ANSWERS[1];
    const Bytes signature = check_answer(answer);
    const Bytes key = unhex(answer.public_key);

    EXPECT_FALSE(slh_verify(key, Bytes{0}, signature));
    EXPECT_FALSE(slh_verify(unhex(SLH_ANSWERS[0].public_key), {}, signature));
    EXPECT_FALSE(slh_verify(ByteView(key).first(47), {}, signature));
    EXPECT_FALSE(slh_verify(key, {}, ByteView(signature).first(SLH_SIGNATURE_BYTES - 1)));
    EXPECT_FALSE(slh_verify(key, {}, concat(signature, Bytes{0})));
    // The randomizer, a FORS secret, a FORS path, a chain value, and the last node of the top path.
    for (const size_t offset : {0, 24, 6143, 6144, 16'223}) {
        Bytes changed = signature;
        changed[offset] ^= 1;
        EXPECT_FALSE(slh_verify(key, {}, changed)) << offset;
    }
}

TEST(SlhDsa, NeedsASeedOfTheRightLength) {
    for (const size_t length : {71, 73}) {
        EXPECT_EQ(outcome(slh_keypair_from_seed(Bytes(length))), "the SLH-DSA seed must be 72 bytes");
    }
}

}  // namespace
}  // namespace kov::crypto
