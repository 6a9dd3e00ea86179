#include "crypto/note_cipher.h"

#include <gtest/gtest.h>

#include "crypto/inputs.h"
#include "support/results.h"

namespace kov::crypto {
namespace {

using namespace test;

constexpr std::string_view PLAINTEXT = "five coins";
constexpr std::string_view SHUT = "shut";

Bytes magic(char version) {
    return {'K', 'O', static_cast<uint8_t>(version), 0};
}

Bytes with_length(ByteView field) {
    return concat(le_bytes(static_cast<uint32_t>(field.size())), field);
}

std::string shown(const std::optional<SecretBytes>& plaintext) {
    return std::string(plaintext ? text_of(*plaintext) : SHUT);
}

SealedNoteView view(const SealedNote& note) {
    return {note.epk, note.nonce, note.ciphertext};
}

class NoteCipher : public testing::Test {
protected:
    Result<SealedNote> seal(ByteView hqc_ek) const {
        return seal_note_hybrid_v2(x25519_public_key(keys_.x25519), keys_.mlkem.ek, hqc_ek, binding_,
                                   bytes_of(PLAINTEXT));
    }

    std::string open(const SealedNote& note) const { return shown(open_note(keys_, view(note), binding_)); }

    const NoteKeys keys_ = expand_note_keys(counting_secret<32>(1), counting_secret<64>(2), counting_secret<32>(3));
    const NoteBinding binding_{counting<32>(4), counting<32>(5)};
};

TEST_F(NoteCipher, OpensEveryVersionLaidOutByHand) {
    const X25519Secret ephemeral = counting_secret<32>(6);
    const NoteKeyContext context{counting<32>(7), x25519_public_key(ephemeral), binding_};
    const XChaChaNonce nonce = counting<24>(8);
    const SharedSecret agreed = x25519(ephemeral, x25519_public_key(keys_.x25519));
    const auto mlkem = mlkem_encapsulate(keys_.mlkem.ek, counting_secret<32>(9));
    const auto hqc = hqc_encapsulate(keys_.hqc.ek, counting_secret<24>(10), counting<16>(11));
    const auto envelope = [&](uint8_t version, const AeadKey& key, ByteView front) {
        const Bytes associated = concat(Bytes{version}, context.epk, binding_.cm);
        return SealedNote{context.epk, nonce, concat(front, aead_seal(key, nonce, associated, bytes_of(PLAINTEXT)))};
    };

    const SealedNote legacy = envelope(1, derive_note_key_legacy_v1(agreed, context), context.salt);
    const SealedNote ko2 = envelope(2, derive_note_key_hybrid_v1(agreed, mlkem.secret, context),
                                    concat(magic('2'), context.salt, with_length(mlkem.ciphertext)));
    const SealedNote ko3 =
        envelope(3,
                 derive_note_key_hybrid_v2(agreed, {mlkem.secret, mlkem.ciphertext, keys_.mlkem.ek.bytes},
                                           {hqc.secret, hqc.ciphertext, keys_.hqc.ek.bytes}, context),
                 concat(magic('3'), context.salt, with_length(mlkem.ciphertext), with_length(hqc.ciphertext)));
    EXPECT_EQ(open(legacy), PLAINTEXT);
    EXPECT_EQ(open(ko2), PLAINTEXT);
    EXPECT_EQ(open(ko3), PLAINTEXT);
    EXPECT_EQ(shown(open_hybrid_note(keys_, view(legacy), binding_)), SHUT);

    // A sound envelope of the oldest form is not tried when its salt begins like a newer one.
    NoteKeyContext disguised = context;
    copy_bytes(disguised.salt, magic('3'));
    EXPECT_EQ(open(envelope(1, derive_note_key_legacy_v1(agreed, disguised), disguised.salt)), SHUT);
}

TEST_F(NoteCipher, SealsAfreshEachTime) {
    const SealedNote first = must(seal(keys_.hqc.ek.bytes));
    const SealedNote second = must(seal(keys_.hqc.ek.bytes));
    EXPECT_EQ(open(first), PLAINTEXT);
    EXPECT_EQ(first.ciphertext.size(), 10'110 + PLAINTEXT.size() + 16);

    const auto a = read_ko3_ciphertext(first.ciphertext).value();
    const auto b = read_ko3_ciphertext(second.ciphertext).value();
    EXPECT_NE(first.epk, second.epk);
    EXPECT_NE(first.nonce, second.nonce);
    EXPECT_NE(a.kdf_salt, b.kdf_salt);
    EXPECT_FALSE(bytes_equal(a.mlkem_ct, b.mlkem_ct));
    EXPECT_FALSE(bytes_equal(a.hqc_ct, b.hqc_ct));

    EXPECT_EQ(outcome(seal(Bytes(4513))), "bad hqc ek length 4513");
}

TEST_F(NoteCipher, EachLockAloneKeepsItShut) {
    const SealedNote note = must(seal(keys_.hqc.ek.bytes));
    const NoteKeys other = expand_note_keys({}, {}, {});
    NoteKeys without_x25519 = keys_;
    without_x25519.x25519 = other.x25519;
    NoteKeys without_mlkem = keys_;
    without_mlkem.mlkem.s = other.mlkem.s;
    NoteKeys without_hqc = keys_;
    without_hqc.hqc.y = other.hqc.y;
    for (const NoteKeys* keys : {&without_x25519, &without_mlkem, &without_hqc}) {
        EXPECT_EQ(shown(open_note(*keys, view(note), binding_)), SHUT);
    }
}

TEST_F(NoteCipher, AnyChangeKeepsItShut) {
    const SealedNote note = must(seal(keys_.hqc.ek.bytes));
    EXPECT_EQ(shown(open_note(keys_, view(note), {{}, binding_.asset})), SHUT);
    EXPECT_EQ(shown(open_note(keys_, view(note), {binding_.cm, {}})), SHUT);
    // Both ends of each field.
    for (const size_t offset : {0, 2, 4, 35, 36, 39, 40, 1127, 1128, 1131, 1132, 10'109, 10'110, 10'135}) {
        SealedNote changed = note;
        changed.ciphertext[offset] ^= 1;
        EXPECT_EQ(open(changed), SHUT) << "changed at " << offset;
        changed = note;
        changed.ciphertext.resize(offset);
        EXPECT_EQ(open(changed), SHUT) << "cut at " << offset;
    }
    EXPECT_EQ(open({.ciphertext = write_ko3_ciphertext({}, Bytes(1087), Bytes(8978), 16)}), SHUT);
    EXPECT_EQ(open({.ciphertext = write_ko3_ciphertext({}, Bytes(1088), Bytes(8977), 16)}), SHUT);
    EXPECT_EQ(open({.ciphertext = concat(magic('2'), Bytes(32), with_length(Bytes(1087)))}), SHUT);
}

TEST(NoteContainer, ReadsUpToTheLastByteAndNoFurther) {
    Bytes ko3 = concat(magic('3'), Bytes(32), with_length(Bytes(2)), with_length(Bytes(3)));
    const auto parts = read_ko3_ciphertext(ko3).value();
    EXPECT_EQ(parts.mlkem_ct.size(), 2U);
    EXPECT_EQ(parts.hqc_ct.size(), 3U);
    EXPECT_TRUE(parts.aead_ct.empty());
    for (; !ko3.empty(); ko3.pop_back()) EXPECT_FALSE(read_ko3_ciphertext(ByteView(ko3).first(ko3.size() - 1)));

    EXPECT_TRUE(read_ko2_ciphertext(concat(magic('2'), Bytes(92))));
    EXPECT_FALSE(read_ko2_ciphertext(concat(magic('2'), Bytes(91))));
    EXPECT_FALSE(read_ko2_ciphertext(concat(magic('2'), Bytes(92, 0xff))));
}

}  // namespace
}  // namespace kov::crypto
