#include "crypto/ml_kem.h"

#include <algorithm>

#include "crypto/constant_time.h"
#include "crypto/sha3.h"

namespace kov::crypto {
namespace {

using namespace ml_kem;

/// The sizes of one coefficient, in a key and in the two halves of a ciphertext.
constexpr unsigned KEY_BITS = 12;
constexpr unsigned U_BITS = 10;
constexpr unsigned V_BITS = 4;

constexpr size_t RHO_OFFSET = RANK * encoded_size(KEY_BITS);
constexpr size_t V_OFFSET = RANK * encoded_size(U_BITS);
constexpr size_t HALF_BYTES = 32;
constexpr size_t STACK_USED = 32 * 1024;

using Matrix = std::array<NttVector, RANK>;

/// SampleNTT. Its rejections depend on the public `rho` alone.
NttPoly sample_matrix_entry(ByteView rho, uint8_t row, uint8_t column) {
    hash::Sponge stream = sponge_over(hash::SHAKE128, rho, ByteArray<2>{column, row});
    Poly entry;
    for (size_t count = 0; count < DEGREE;) {
        ByteArray<hash::SHAKE128.rate> block;
        stream.squeeze(block);
        for (size_t i = 0; i < block.size(); i += 3) {
            for (const int candidate : {block[i] | (block[i + 1] & 15) << 8, block[i + 1] >> 4 | block[i + 2] << 4}) {
                if (count < DEGREE) {
                    entry[count] = static_cast<int16_t>(candidate);
                    count += candidate < Q ? 1 : 0;
                }
            }
        }
    }
    return split_residues(entry);
}

Matrix sample_transposed_matrix(ByteView rho) {
    Matrix transposed;
    for (uint8_t row = 0; row < RANK; ++row) {
        for (uint8_t column = 0; column < RANK; ++column) {
            transposed[column][row] = sample_matrix_entry(rho, row, column);
        }
    }
    return transposed;
}

/// The small polynomials of one seed, in the order of the standard's counter.
class Noise {
public:
    explicit Noise(ByteView seed) : seed_(seed) {}

    Poly next() {
        ByteArray<NOISE_BYTES> bytes;
        sponge_over(hash::SHAKE256, seed_, ByteArray<1>{counter_++}).squeeze(bytes);
        return noise_from_bytes(bytes);
    }

    NttVector next_vector() { return {ntt(next()), ntt(next()), ntt(next())}; }

private:
    ByteView seed_;
    uint8_t counter_ = 0;
};

MlKemKeypair generate_keypair(ByteView d, ByteView z) {
    const ByteArray<64> seeds = sha3_512(d, ByteArray<1>{RANK});
    // The matrix seed is part of the public key.
    const auto rho = made_public(to_array<HALF_BYTES>(ByteView(seeds).first(HALF_BYTES)));

    MlKemKeypair keypair;
    MlKemPublicKey& ek = keypair.ek;
    ek.transposed_matrix = sample_transposed_matrix(rho);
    Noise noise(ByteView(seeds).last(HALF_BYTES));
    const NttVector s = noise.next_vector();
    const NttVector e = noise.next_vector();
    for (size_t i = 0; i < RANK; ++i) {
        const NttVector row = {ek.transposed_matrix[0][i], ek.transposed_matrix[1][i], ek.transposed_matrix[2][i]};
        // t is the rest of the public key.
        const Poly t = made_public(canonical(add(join_residues(dot(row, s)), join_residues(e[i]))));
        ek.t[i] = split_residues(t);
        encode<KEY_BITS>(t, std::span(ek.bytes).subspan(i * encoded_size(KEY_BITS)));
    }
    std::ranges::copy(rho, ek.bytes.begin() + RHO_OFFSET);
    ek.hash = sha3_256(ek.bytes);

    keypair.s = {s};
    copy_bytes(keypair.z, z);
    return keypair;
}

MlKemCiphertext encrypt(const MlKemPublicKey& ek, ByteView message, ByteView noise_seed) {
    Noise noise(noise_seed);
    const NttVector y = noise.next_vector();
    MlKemCiphertext ciphertext;
    for (size_t i = 0; i < RANK; ++i) {
        const Poly u = add(inverse_ntt(dot(ek.transposed_matrix[i], y)), noise.next());
        encode<U_BITS>(compress(u, U_BITS), std::span(ciphertext).subspan(i * encoded_size(U_BITS)));
    }
    const Poly v = add(add(inverse_ntt(dot(ek.t, y)), noise.next()), decompress(decode<1>(message), 1));
    encode<V_BITS>(compress(v, V_BITS), std::span(ciphertext).subspan(V_OFFSET));
    return ciphertext;
}

ByteArray<HALF_BYTES> decrypt(const NttVector& s, ByteView ciphertext) {
    NttVector u;
    for (size_t i = 0; i < RANK; ++i) {
        u[i] = ntt(decompress(decode<U_BITS>(ciphertext.subspan(i * encoded_size(U_BITS))), U_BITS));
    }
    const Poly v = decompress(decode<V_BITS>(ciphertext.subspan(V_OFFSET)), V_BITS);
    ByteArray<HALF_BYTES> message;
    encode<1>(compress(subtract(v, inverse_ntt(dot(s, u))), 1), message);
    return message;
}

MlKemEncapsulation encapsulate(const MlKemPublicKey& ek, ByteView message) {
    const ByteArray<64> derived = sha3_512(message, ek.hash);
    return {encrypt(ek, message, ByteView(derived).last(HALF_BYTES)),
            SharedSecret(ByteView(derived).first(HALF_BYTES))};
}

SharedSecret decapsulate(const MlKemKeypair& keypair, ByteView ciphertext) {
    const MlKemEncapsulation again = encapsulate(keypair.ek, decrypt(keypair.s, ciphertext));

    SharedSecret secret;
    sponge_over(hash::SHAKE256, keypair.z, ciphertext).squeeze(secret);
    copy_if(mask_if_equal(again.ciphertext, ciphertext), secret, again.secret);
    return secret;
}

}  // namespace

MlKemKeypair mlkem_keypair_from_seed(const MlKemSeed& seed) {
    return with_stack_wiped<STACK_USED>(
        [&] { return generate_keypair(ByteView(seed).first(HALF_BYTES), ByteView(seed).last(HALF_BYTES)); });
}

MlKemEkBytes mlkem_ek_bytes(const MlKemSeed& seed) {
    return mlkem_keypair_from_seed(seed).ek.bytes;
}

Result<MlKemPublicKey> mlkem_ek_from_bytes(ByteView bytes) {
    if (bytes.size() != MLKEM_EK_BYTES) {
        return fail("bad mlkem ek length {}", bytes.size());
    }
    MlKemPublicKey ek;
    for (size_t i = 0; i < RANK; ++i) {
        const Poly t = decode<KEY_BITS>(bytes.subspan(i * encoded_size(KEY_BITS)));
        if (std::ranges::max(t) >= Q) return fail("invalid mlkem encapsulation key");
        ek.t[i] = split_residues(t);
    }
    std::ranges::copy(bytes, ek.bytes.begin());
    ek.hash = sha3_256(bytes);
    ek.transposed_matrix = sample_transposed_matrix(bytes.subspan(RHO_OFFSET));
    return ek;
}

MlKemEncapsulation mlkem_encapsulate(const MlKemPublicKey& ek, const Secret<32>& message) {
    return with_stack_wiped<STACK_USED>([&] { return encapsulate(ek, message); });
}

SharedSecret mlkem_decapsulate(const MlKemKeypair& keypair,
                               std::span<const uint8_t, MLKEM_CIPHERTEXT_BYTES> ciphertext) {
    return with_stack_wiped<STACK_USED>([&] { return decapsulate(keypair, ciphertext); });
}

}  // namespace kov::crypto
