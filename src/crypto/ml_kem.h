#pragma once

#include <array>
#include <cstddef>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"
#include "crypto/ml_kem/poly.h"
#include "crypto/x25519.h"

/// ML-KEM-768 (FIPS 203). Keys are held expanded: make one once, then use it from any number of threads.
namespace kov::crypto {

constexpr size_t MLKEM_EK_BYTES = 1184;
constexpr size_t MLKEM_CIPHERTEXT_BYTES = 1088;

/// d, then z.
using MlKemSeed = Secret<64>;
using MlKemMessage = Secret<32>;
using MlKemEkBytes = ByteArray<MLKEM_EK_BYTES>;
using MlKemCiphertext = ByteArray<MLKEM_CIPHERTEXT_BYTES>;

/// An encapsulation key that has passed the standard's checks. Only the functions below make one.
struct MlKemPublicKey {
    MlKemEkBytes bytes;
    ByteArray<32> hash;
    ml_kem::NttVector t;
    std::array<ml_kem::NttVector, ml_kem::RANK> transposed_matrix;
};

struct MlKemKeypair {
    MlKemPublicKey ek;
    Wiped<ml_kem::NttVector> s;
    Secret<32> z;
};

struct MlKemEncapsulation {
    MlKemCiphertext ciphertext;
    SharedSecret secret;
};

MlKemKeypair mlkem_keypair_from_seed(const MlKemSeed& seed);
MlKemEkBytes mlkem_ek_bytes(const MlKemSeed& seed);

/// Refuses a wrong length, and a coefficient that is not reduced.
Result<MlKemPublicKey> mlkem_ek_from_bytes(ByteView bytes);

/// `message` must be fresh random bytes.
MlKemEncapsulation mlkem_encapsulate(const MlKemPublicKey& ek, const MlKemMessage& message);

/// A ciphertext that was changed, or made for another key, gives an unrelated secret and no other sign.
SharedSecret mlkem_decapsulate(const MlKemKeypair& keypair,
                               std::span<const uint8_t, MLKEM_CIPHERTEXT_BYTES> ciphertext);

}  // namespace kov::crypto
