#pragma once

#include "base/bytes.h"
#include "crypto/aead.h"
#include "crypto/x25519.h"

/// How the key that encrypts one note or text follows from the secrets of its locks, in each version of the envelope.
namespace kov::crypto {

using KdfSalt = ByteArray<32>;
using AssetTag = ByteArray<32>;

/// What an envelope belongs to. It opens only under the binding that it was sealed with.
struct NoteBinding {
    /// A note's commitment, or a text's bind.
    ByteArray<32> cm{};
    AssetTag asset{};
};

/// The public values that enter the key in every version.
struct NoteKeyContext {
    KdfSalt salt{};
    X25519PublicKey epk{};
    NoteBinding binding;
};

/// One key encapsulation as the three-lock key sees it.
struct KemTranscript {
    const SharedSecret& secret;
    ByteView ciphertext;
    ByteView receiver_key;
};

AeadKey derive_note_key_legacy_v1(const SharedSecret& x25519, const NoteKeyContext& context);

AeadKey derive_note_key_hybrid_v1(const SharedSecret& x25519, const SharedSecret& mlkem, const NoteKeyContext& context);

AeadKey derive_note_key_hybrid_v2(const SharedSecret& x25519, const KemTranscript& mlkem, const KemTranscript& hqc,
                                  const NoteKeyContext& context);

}  // namespace kov::crypto
