#include <gtest/gtest.h>

#include "crypto/hqc.h"
#include "crypto/inputs.h"
#include "crypto/known_answers.h"
#include "crypto/ml_kem.h"
#include "crypto/xwing.h"
#include "support/data.h"
#include "support/results.h"
#include "support/variants.h"

namespace kov::crypto {
namespace {

using namespace test;

template <class Encapsulation, class Decapsulate>
void check_answer(const KemAnswer& answer, ByteView public_key, Encapsulation sent, Decapsulate decapsulate) {
    SCOPED_TRACE(answer.name);
    if (!answer.key_sha256.empty()) {
        EXPECT_EQ(sha256_hex(public_key), answer.key_sha256);
    }
    EXPECT_EQ(to_hex(sent.secret) == answer.secret, answer.flip == 0);
    sent.ciphertext[answer.offset] ^= answer.flip;
    EXPECT_EQ(sha256_hex(sent.ciphertext), answer.ciphertext_sha256);
    EXPECT_EQ(to_hex(decapsulate(sent.ciphertext)), answer.secret);
}

TEST(MlKem, MatchesTheKnownAnswers) {
    for_each_isa([] {
        for (const KemAnswer& answer : MLKEM_ANSWERS) {
            const MlKemSeed seed(unhex(answer.seed));
            const MlKemEkBytes ek = mlkem_ek_bytes(seed);
            const auto sent = mlkem_encapsulate(must(mlkem_ek_from_bytes(ek)), MlKemMessage(unhex(answer.randomness)));
            check_answer(answer, ek, sent,
                         [&](const auto& ct) { return mlkem_decapsulate(mlkem_keypair_from_seed(seed), ct); });
        }
    });
}

TEST(MlKem, RoundsEveryCoefficientAsTheStandardDivides) {
    using namespace ml_kem;
    for (const unsigned bits : {1, 4, 10}) {
        for (int first = INT16_MIN; first <= INT16_MAX; first += DEGREE) {
            Poly poly;
            std::iota(poly.begin(), poly.end(), first);
            Poly expected;
            std::ranges::transform(poly, expected.begin(),
                                   [&](int x) { return ((((x % Q + Q) % Q) << bits) + Q / 2) / Q % (1 << bits); });
            ASSERT_EQ(compress(poly, bits), expected) << bits << " bits, from " << first;
        }
    }
}

TEST(MlKem, ChecksAReceivedKey) {
    EXPECT_EQ(outcome(mlkem_ek_from_bytes({})), "bad mlkem ek length 0");
    EXPECT_EQ(outcome(mlkem_ek_from_bytes(Bytes(1185))), "bad mlkem ek length 1185");

    // The very last coefficient: 3328, then 3329.
    Bytes key(MLKEM_EK_BYTES);
    key[1151] = 0xd0;
    EXPECT_EQ(outcome(mlkem_ek_from_bytes(key)), "ok");
    key[1150] = 0x10;
    EXPECT_EQ(outcome(mlkem_ek_from_bytes(key)), "invalid mlkem encapsulation key");
}

TEST(XWing, MatchesTheKnownAnswers) {
    for_each_isa([] {
        for (const KemAnswer& answer : XWING_ANSWERS) {
            const XWingSeed seed(unhex(answer.seed));
            const XWingPublicKey key = xwing_public_key(seed);
            const auto sent = must(xwing_encapsulate(key, Secret<64>(unhex(answer.randomness))));
            check_answer(answer, key, sent, [&](const auto& ct) { return must(xwing_decapsulate(ct, seed)); });
        }
    });
}

TEST(XWing, DrawsFreshRandomness) {
    const XWingKeyMaterial key = xwing_keygen_from_seed(counting_secret<32>(1));
    const auto first = must(xwing_encapsulate_random(xwing_public_key(key)));
    const auto second = must(xwing_encapsulate_random(xwing_public_key(key)));
    EXPECT_NE(to_hex(first.secret), to_hex(second.secret));
    EXPECT_EQ(to_hex(must(xwing_decapsulate(second.ciphertext, key))), to_hex(second.secret));
}

TEST(XWing, RefusesMalformedInput) {
    const XWingSeed seed;
    EXPECT_EQ(outcome(xwing_encapsulate_random(Bytes(1215))), "bad x-wing public key length");
    EXPECT_EQ(outcome(xwing_encapsulate_random(Bytes(1217))), "bad x-wing public key length");
    EXPECT_EQ(outcome(xwing_encapsulate_random(Bytes(1216, 0xff))), "invalid mlkem encapsulation key");
    EXPECT_EQ(outcome(xwing_decapsulate(Bytes(1119), seed)), "bad x-wing ciphertext length");
    EXPECT_EQ(outcome(xwing_decapsulate(Bytes(1121), seed)), "bad x-wing ciphertext length");

    const Bytes order_8 = unhex("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800");
    for (const Bytes& point : {Bytes(32), order_8}) {
        EXPECT_EQ(outcome(xwing_encapsulate_random(concat(Bytes(1184), point))), "x25519 public key has small order");
        EXPECT_EQ(outcome(xwing_decapsulate(concat(Bytes(1088), point), seed)), "x25519 point has small order");
    }
}

TEST(Hqc, MatchesTheKnownAnswers) {
    for_each_isa([] {
        for (const KemAnswer& answer : HQC_ANSWERS) {
            const HqcKeypair keypair = hqc_keypair_from_seed(HqcSeed(unhex(answer.seed)));
            const Bytes randomness = unhex(answer.randomness);
            const auto sent =
                hqc_encapsulate(must(hqc_ek_from_bytes(keypair.ek.bytes)), HqcMessage(ByteView(randomness).first(24)),
                                to_array<16>(ByteView(randomness).subspan(24)));
            check_answer(answer, keypair.ek.bytes, sent, [&](const auto& ct) { return hqc_decapsulate(keypair, ct); });
        }
    });
}

}  // namespace
}  // namespace kov::crypto
