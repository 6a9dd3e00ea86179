#include "crypto/note_key.h"

#include <string_view>

#include "crypto/sha256.h"

namespace kov::crypto {
namespace {

template <class Vector>
void append_labelled_record(Vector& out, std::string_view label, ByteView value) {
    append(out, bytes_of(label), le_bytes(static_cast<uint32_t>(value.size())), value);
}

AeadKey derive_unlabelled(std::string_view version, ByteView secrets, const NoteKeyContext& context) {
    const Bytes info = concat(bytes_of(version), context.epk, context.binding.cm, context.binding.asset);
    return hkdf_sha256<AeadKey::size()>(context.salt, secrets, info);
}

}  // namespace

AeadKey derive_note_key_legacy_v1(const SharedSecret& x25519, const NoteKeyContext& context) {
    return derive_unlabelled("kov.note.v1", x25519, context);
}

AeadKey derive_note_key_hybrid_v1(const SharedSecret& x25519, const SharedSecret& mlkem,
                                  const NoteKeyContext& context) {
    return derive_unlabelled("kov.note.hybrid.v1", concat<SecretBytes>(x25519, mlkem), context);
}

AeadKey derive_note_key_hybrid_v2(const SharedSecret& x25519, const KemTranscript& mlkem, const KemTranscript& hqc,
                                  const NoteKeyContext& context) {
    SecretBytes secrets;
    append_labelled_record(secrets, "x25519", x25519);
    append_labelled_record(secrets, "mlkem768", mlkem.secret);
    append_labelled_record(secrets, "hqc192", hqc.secret);

    Bytes info = to_bytes(bytes_of("kov.note.hybrid.v2"));
    append_labelled_record(info, "epk", context.epk);
    append_labelled_record(info, "mlkem_ct", mlkem.ciphertext);
    append_labelled_record(info, "hqc_ct", hqc.ciphertext);
    append_labelled_record(info, "mlkem_ek", mlkem.receiver_key);
    append_labelled_record(info, "hqc_ek", hqc.receiver_key);
    append_labelled_record(info, "cm", context.binding.cm);
    append_labelled_record(info, "asset", context.binding.asset);
    return hkdf_sha256<AeadKey::size()>(context.salt, secrets, info);
}

}  // namespace kov::crypto
