#include "crypto/note_cipher.h"

#include "platform/random.h"

namespace kov::crypto {
namespace {

enum class EnvelopeVersion : uint8_t { legacy = 1, ko2 = 2, ko3 = 3 };

Bytes associated_data(EnvelopeVersion version, const NoteKeyContext& context) {
    return concat(ByteArray<1>{static_cast<uint8_t>(version)}, context.epk, context.binding.cm);
}

std::optional<SecretBytes> open_note_hybrid_v2(const NoteKeys& keys, const SealedNoteView& note,
                                               const NoteBinding& binding) {
    const auto parts = read_ko3_ciphertext(note.ciphertext);
    if (!parts || parts->hqc_ct.size() != HQC_CIPHERTEXT_BYTES || parts->mlkem_ct.size() != MLKEM_CIPHERTEXT_BYTES) {
        return std::nullopt;
    }
    const SharedSecret mlkem = mlkem_decapsulate(keys.mlkem, parts->mlkem_ct.first<MLKEM_CIPHERTEXT_BYTES>());
    const SharedSecret hqc = hqc_decapsulate(keys.hqc, parts->hqc_ct.first<HQC_CIPHERTEXT_BYTES>());
    const NoteKeyContext context{parts->kdf_salt, note.epk, binding};
    const AeadKey key =
        derive_note_key_hybrid_v2(x25519(keys.x25519, note.epk), {mlkem, parts->mlkem_ct, keys.mlkem.ek.bytes},
                                  {hqc, parts->hqc_ct, keys.hqc.ek.bytes}, context);
    return aead_open(key, note.nonce, associated_data(EnvelopeVersion::ko3, context), parts->aead_ct);
}

std::optional<SecretBytes> open_note_hybrid_v1(const NoteKeys& keys, const SealedNoteView& note,
                                               const NoteBinding& binding) {
    const auto parts = read_ko2_ciphertext(note.ciphertext);
    if (!parts || parts->mlkem_ct.size() != MLKEM_CIPHERTEXT_BYTES) return std::nullopt;
    const SharedSecret mlkem = mlkem_decapsulate(keys.mlkem, parts->mlkem_ct.first<MLKEM_CIPHERTEXT_BYTES>());
    const NoteKeyContext context{parts->kdf_salt, note.epk, binding};
    const AeadKey key = derive_note_key_hybrid_v1(x25519(keys.x25519, note.epk), mlkem, context);
    return aead_open(key, note.nonce, associated_data(EnvelopeVersion::ko2, context), parts->aead_ct);
}

std::optional<SecretBytes> open_note_legacy_v1(const NoteKeys& keys, const SealedNoteView& note,
                                               const NoteBinding& binding) {
    const auto parts = read_legacy_ciphertext(note.ciphertext);
    if (!parts) return std::nullopt;
    const NoteKeyContext context{parts->kdf_salt, note.epk, binding};
    const AeadKey key = derive_note_key_legacy_v1(x25519(keys.x25519, note.epk), context);
    return aead_open(key, note.nonce, associated_data(EnvelopeVersion::legacy, context), parts->aead_ct);
}

}  // namespace

NoteKeys expand_note_keys(const X25519Secret& x25519, const MlKemSeed& mlkem_seed, const HqcSeed& hqc_seed) {
    return {x25519, mlkem_keypair_from_seed(mlkem_seed), hqc_keypair_from_seed(hqc_seed)};
}

Result<SealedNote> seal_note_hybrid_v2(const X25519PublicKey& x25519_pk, const MlKemPublicKey& mlkem_ek,
                                       ByteView hqc_ek, const NoteBinding& binding, ByteView plaintext) {
    using platform::random_array;
    using platform::random_secret;

    const HqcPublicKey hqc_key = KOV_TRY(hqc_ek_from_bytes(hqc_ek));
    const auto hqc = hqc_encapsulate(hqc_key, random_secret<HqcMessage::size()>(), random_array<sizeof(HqcSalt)>());
    const auto mlkem = mlkem_encapsulate(mlkem_ek, random_secret<MlKemMessage::size()>());
    const auto ephemeral = random_secret<X25519Secret::size()>();
    const NoteKeyContext context{random_array<sizeof(KdfSalt)>(), x25519_public_key(ephemeral), binding};
    const AeadKey key =
        derive_note_key_hybrid_v2(x25519(ephemeral, x25519_pk), {mlkem.secret, mlkem.ciphertext, mlkem_ek.bytes},
                                  {hqc.secret, hqc.ciphertext, hqc_ek}, context);

    const size_t aead_size = plaintext.size() + AEAD_TAG_BYTES;
    SealedNote note{context.epk, random_array<sizeof(XChaChaNonce)>(),
                    write_ko3_ciphertext(context.salt, mlkem.ciphertext, hqc.ciphertext, aead_size)};
    aead_seal_into(ByteSpan(note.ciphertext).last(aead_size), key, note.nonce,
                   associated_data(EnvelopeVersion::ko3, context), plaintext);
    return note;
}

std::optional<SecretBytes> open_hybrid_note(const NoteKeys& keys, const SealedNoteView& note,
                                            const NoteBinding& binding) {
    return has_ko3_magic(note.ciphertext) ? open_note_hybrid_v2(keys, note, binding)
                                          : open_note_hybrid_v1(keys, note, binding);
}

std::optional<SecretBytes> open_note(const NoteKeys& keys, const SealedNoteView& note, const NoteBinding& binding) {
    const bool hybrid = has_ko3_magic(note.ciphertext) || has_ko2_magic(note.ciphertext);
    return hybrid ? open_hybrid_note(keys, note, binding) : open_note_legacy_v1(keys, note, binding);
}

}  // namespace kov::crypto
