#include <gtest/gtest.h>

#include "crypto/aead.h"
#include "crypto/argon2.h"
#include "crypto/inputs.h"
#include "crypto/sha256.h"
#include "support/data.h"
#include "support/results.h"

// The cipher and Argon2id values come from Python's `cryptography` package.

namespace kov::crypto {
namespace {

using namespace test;

template <class Nonce>
void check_cipher(std::string_view expected) {
    const AeadKey key = counting_secret<32>(0);
    const Nonce nonce = counting<sizeof(Nonce)>(64);
    const ByteView header = bytes_of("header");
    const ByteView plaintext = bytes_of("attack at dawn");

    Bytes sealed = aead_seal(key, nonce, header, plaintext);
    EXPECT_EQ(to_hex(sealed), expected);
    EXPECT_EQ(text_of(aead_open(key, nonce, header, sealed).value()), "attack at dawn");
    EXPECT_FALSE(aead_open(key, nonce, {}, sealed));
    EXPECT_FALSE(aead_open(key, nonce, header, ByteView(sealed).first(AEAD_TAG_BYTES - 1)));
    EXPECT_TRUE(aead_open(key, nonce, {}, aead_seal(key, nonce, {}, {})).value().empty());

    const ByteSpan opened = aead_open_in_place(key, nonce, header, sealed).value();
    EXPECT_EQ(text_of(opened), "attack at dawn");
    aead_seal_into(sealed, key, nonce, header, opened);
    EXPECT_EQ(to_hex(sealed), expected);
    sealed.back() ^= 1;
    EXPECT_FALSE(aead_open_in_place(key, nonce, header, sealed));
}

TEST(Aead, TheNonceSelectsTheCipher) {
    check_cipher<ChaChaNonce>("992008e01121ce602cef9261cc810c2a2d9249f68c060ea2e60898ac719e");
    check_cipher<XChaChaNonce>("b54d7111b38b5977fbd4e3dfd8f225d478a0a62ff8b14e5780c0ac96ed27");
}

// The joined form is checked against the library's own sealing of the two parts laid end to end, across the block
// boundaries where head and body meet and the padding of Poly1305's input.
TEST(Aead, SealsAHeadAndABodyAsOneAndOpensIntoPlace) {
    const AeadKey key = counting_secret<32>(0);
    const ChaChaNonce nonce = counting<12>(64);
    const Bytes stream = counting_bytes(17'000);
    const std::array<size_t, 3> shapes[] = {{0, 0, 0},  {0, 1, 0},   {4, 1, 0},      {4, 0, 1},      {4, 1, 62},
                                            {4, 1, 63}, {4, 1, 64},  {17, 64, 0},    {16, 64, 1},    {4, 63, 2},
                                            {4, 5, 59}, {4, 1, 129}, {4, 1, 16'384}, {0, 64, 16'384}};
    for (const auto& [associated_size, head_size, body_size] : shapes) {
        const ByteView associated = ByteView(stream).first(associated_size);
        const ByteView head = ByteView(stream).subspan(100, head_size);
        const ByteView body = ByteView(stream).subspan(100 + head_size, body_size);
        const Bytes expected = aead_seal(key, nonce, associated, concat(head, body));

        Bytes sealed(expected.size());
        aead_seal_joined(sealed, key, nonce, associated, head, body);
        EXPECT_EQ(to_hex(sealed), to_hex(expected)) << associated_size << " " << head_size << " " << body_size;

        Bytes opened(sealed.size() - AEAD_TAG_BYTES);
        ASSERT_TRUE(aead_open_into(opened, key, nonce, associated, sealed));
        EXPECT_TRUE(bytes_equal(opened, concat(head, body)));
        sealed.front() ^= 1;
        EXPECT_FALSE(aead_open_into(opened, key, nonce, associated, sealed));
    }
}

TEST(ChaCha20, StartsAtBlockZero) {
    Bytes stream(16);
    chacha20_xor(counting_secret<32>(0), counting<12>(64), stream);
    EXPECT_EQ(to_hex(stream), "19509e57d0203bafacfd26f596b7a404");
}

TEST(Sha256, GoesOnAfterADigest) {
    Sha256 running;
    EXPECT_EQ(to_hex(running.update(bytes_of("a")).digest()),
              "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb");
    EXPECT_EQ(to_hex(running.update(bytes_of("bc")).digest()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Hmac, HashesALongKeyFirst) {
    // RFC 4231, case 6.
    EXPECT_EQ(to_hex(hmac_sha256(Bytes(131, 0xaa), bytes_of("Test Using Larger Than Block-Size Key - Hash Key First"))),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Hkdf, MatchesRfc5869) {
    const Bytes input(22, 0x0b);
    EXPECT_EQ(to_hex(hkdf_sha256<42>(counting<13>(0), input, counting<10>(0xf0))),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    EXPECT_EQ(to_hex(hkdf_sha256_expand_block(hmac_sha256({}, input), {})),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d");
}

TEST(Argon2id, UsesTheSettingOfItsLabel) {
    EXPECT_EQ(argon2_kdf_label(), "argon2id_m65536_t3_p1");
    EXPECT_EQ(to_hex(must(argon2id(bytes_of("password"), counting<16>(0)))),
              "def6fd068289b9a0cf1114f8e978a2c4dab6faef377d895b9c2d59fc93fc5653");
}

}  // namespace
}  // namespace kov::crypto
