#pragma once

#include <optional>

#include "base/bytes.h"
#include "crypto/note_key.h"

/// The byte layouts of an envelope's ciphertext. Lengths are 32-bit little-endian.
///
///     "KO3\0"  salt  length  ML-KEM ciphertext  length  HQC ciphertext  AEAD ciphertext
///     "KO2\0"  salt  length  ML-KEM ciphertext                          AEAD ciphertext
///              salt                                                     AEAD ciphertext
namespace kov::crypto {

/// A container taken apart. The views point into the bytes that were read; their lengths are not judged yet.
struct HybridCiphertextParts {
    KdfSalt kdf_salt{};
    ByteView mlkem_ct;
    ByteView hqc_ct;
    ByteView aead_ct;
};

bool has_ko3_magic(ByteView ciphertext);
bool has_ko2_magic(ByteView ciphertext);

/// Nothing for a wrong magic, too few bytes, or a length that runs past the end.
std::optional<HybridCiphertextParts> read_ko3_ciphertext(ByteView ciphertext);
std::optional<HybridCiphertextParts> read_ko2_ciphertext(ByteView ciphertext);
std::optional<HybridCiphertextParts> read_legacy_ciphertext(ByteView ciphertext);

/// A "KO3" container whose last `aead_size` bytes are left for the caller to seal into, which spares a large
/// attachment one more copy.
Bytes write_ko3_ciphertext(const KdfSalt& kdf_salt, ByteView mlkem_ct, ByteView hqc_ct, size_t aead_size);

}  // namespace kov::crypto
