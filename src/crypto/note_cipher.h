#pragma once

#include <optional>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"
#include "crypto/aead.h"
#include "crypto/hqc.h"
#include "crypto/ml_kem.h"
#include "crypto/note_container.h"
#include "crypto/note_key.h"
#include "crypto/x25519.h"

/// The envelope in which notes and texts travel. New ones have three locks (X25519, ML-KEM-768 and HQC-192) and stay
/// shut while any one of them holds; the older forms with two locks and with one are only opened.
namespace kov::crypto {

/// A receiver's keys, expanded. Make them once for a whole scan; any number of threads may share them.
struct NoteKeys {
    X25519Secret x25519;
    MlKemKeypair mlkem;
    HqcKeypair hqc;
};

NoteKeys expand_note_keys(const X25519Secret& x25519, const MlKemSeed& mlkem_seed, const HqcSeed& hqc_seed);

struct SealedNote {
    X25519PublicKey epk{};
    XChaChaNonce nonce{};
    /// A "KO3" container.
    Bytes ciphertext;
};

/// Seals with fresh randomness from the operating system. Fails only for an HQC key of the wrong length.
Result<SealedNote> seal_note_hybrid_v2(const X25519PublicKey& x25519_pk, const MlKemPublicKey& mlkem_ek,
                                       ByteView hqc_ek, const NoteBinding& binding, ByteView plaintext);

/// An envelope to be opened; its bytes stay with the caller.
struct SealedNoteView {
    X25519PublicKey epk{};
    XChaChaNonce nonce{};
    ByteView ciphertext;
};

/// Opens a "KO3" or "KO2" envelope, as its magic says. Nothing when it is neither, is malformed or is someone else's.
std::optional<SecretBytes> open_hybrid_note(const NoteKeys& keys, const SealedNoteView& note,
                                            const NoteBinding& binding);

/// The same, but an envelope with neither magic is tried as the oldest form.
std::optional<SecretBytes> open_note(const NoteKeys& keys, const SealedNoteView& note, const NoteBinding& binding);

}  // namespace kov::crypto
