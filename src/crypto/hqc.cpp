#include "crypto/hqc.h"

#include <algorithm>

#include "crypto/constant_time.h"
#include "crypto/hqc/reed_muller.h"
#include "crypto/hqc/reed_solomon.h"
#include "crypto/hqc/sampler.h"
#include "crypto/sha3.h"

namespace kov::crypto {
namespace {

using namespace hqc;

constexpr size_t SEED_BYTES = 32;
constexpr size_t V_BYTES = CODEWORD_WORDS * sizeof(uint64_t);
constexpr size_t SALT_OFFSET = RING_BYTES + V_BYTES;
static_assert(SEED_BYTES + RING_BYTES == HQC_PUBLIC_KEY_BYTES);
static_assert(SALT_OFFSET + sizeof(HqcSalt) == HQC_CIPHERTEXT_BYTES);

/// The last input byte of the scheme's hashes G, H, I and J.
constexpr ByteArray<1> DOMAIN_G{0};
constexpr ByteArray<1> DOMAIN_H{1};
constexpr ByteArray<1> DOMAIN_I{2};
constexpr ByteArray<1> DOMAIN_J{3};

constexpr size_t STACK_USED = 128 * 1024;

RingElement encode(const Message& message) {
    RingElement codeword{};
    reed_muller_encode(reed_solomon_encode(message), std::span(codeword).first<CODEWORD_WORDS>());
    return codeword;
}

Message decode(const RingElement& received) {
    return reed_solomon_decode(reed_muller_decode(std::span(received).first<CODEWORD_WORDS>()));
}

HqcKeypair generate_keypair(ByteView seed) {
    HqcKeypair keypair;
    ByteArray<SEED_BYTES> seed_pke;
    Sampler expander(seed);
    expander.take(seed_pke);
    expander.take(keypair.sigma);
    const ByteArray<64> seeds = sha3_512(seed_pke, DOMAIN_I);
    const ByteView seed_ek = ByteView(seeds).last(SEED_BYTES);

    Sampler secrets(ByteView(seeds).first(SEED_BYTES));
    const RingElement y = secrets.key_vector();
    const RingElement x = secrets.key_vector();
    keypair.y = {y};

    HqcPublicKey& ek = keypair.ek;
    ek.h = Sampler(seed_ek).uniform();
    ek.s = add(x, multiply(ek.h, y));
    std::ranges::copy(seed_ek, ek.bytes.begin());
    store(ek.s, std::span(ek.bytes).subspan(SEED_BYTES));
    ek.hash = sha3_256(ek.bytes, DOMAIN_H);
    return keypair;
}

HqcEncapsulation encapsulate(const HqcPublicKey& ek, const Message& message, ByteView salt) {
    const ByteArray<64> derived = sha3_512(ek.hash, message, salt, DOMAIN_G);
    Sampler noise(ByteView(derived).last(SEED_BYTES));
    const RingElement r2 = noise.noise_vector();
    const RingElement e = noise.noise_vector();
    const RingElement r1 = noise.noise_vector();

    HqcEncapsulation result;
    const ByteSpan ciphertext = result.ciphertext;
    store(add(r1, multiply(ek.h, r2)), ciphertext.first(RING_BYTES));
    store(add(encode(message), add(multiply(ek.s, r2), e)), ciphertext.subspan(RING_BYTES, V_BYTES));
    std::ranges::copy(salt, ciphertext.begin() + SALT_OFFSET);
    std::copy_n(derived.begin(), result.secret.size(), result.secret.data());
    return result;
}

Message decrypt(const HqcKeypair& keypair, ByteView ciphertext) {
    const RingElement u = load(ciphertext.first(RING_BYTES));
    const RingElement v = load(ciphertext.subspan(RING_BYTES, V_BYTES));
    return decode(add(v, multiply(u, keypair.y)));
}

SharedSecret decapsulate(const HqcKeypair& keypair, ByteView ciphertext) {
    const HqcEncapsulation again =
        encapsulate(keypair.ek, decrypt(keypair, ciphertext), ciphertext.subspan(SALT_OFFSET));
    SharedSecret secret(sha3_256(keypair.ek.hash, keypair.sigma, ciphertext, DOMAIN_J));
    copy_if(mask_if_equal(again.ciphertext, ciphertext), secret, again.secret);
    return secret;
}

}  // namespace

HqcKeypair hqc_keypair_from_seed(const HqcSeed& seed) {
    return with_stack_wiped<STACK_USED>([&] { return generate_keypair(seed); });
}

Result<HqcPublicKey> hqc_ek_from_bytes(ByteView bytes) {
    if (bytes.size() != HQC_PUBLIC_KEY_BYTES) {
        return fail("bad hqc ek length {}", bytes.size());
    }
    HqcPublicKey ek;
    std::ranges::copy(bytes, ek.bytes.begin());
    ek.hash = sha3_256(bytes, DOMAIN_H);
    ek.h = Sampler(bytes.first(SEED_BYTES)).uniform();
    ek.s = load(bytes.subspan(SEED_BYTES));
    return ek;
}

HqcEncapsulation hqc_encapsulate(const HqcPublicKey& ek, const HqcMessage& message, const HqcSalt& salt) {
    return with_stack_wiped<STACK_USED>([&] { return encapsulate(ek, message.array(), salt); });
}

SharedSecret hqc_decapsulate(const HqcKeypair& keypair, std::span<const uint8_t, HQC_CIPHERTEXT_BYTES> ciphertext) {
    return with_stack_wiped<STACK_USED>([&] { return decapsulate(keypair, ciphertext); });
}

}  // namespace kov::crypto
