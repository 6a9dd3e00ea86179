#include "base/parallel.h"
#include "crypto/note_cipher.h"
#include "crypto/slh_dsa.h"
#include "crypto/xmss_subtree.h"
#include "harness.h"
#include "platform/cpu.h"
#include "platform/random.h"
#include "support/results.h"
#include "yardsticks.h"

namespace kov::bench {
namespace {

using namespace crypto;
using platform::random_secret;

// BLAKE2s blocks: a chain start takes 1, a chain step, a tree node and a leaf's seed 2 each, and a public key 34.
constexpr double WOTS_KEY_BLOCKS = 2 * 2 + 67 * (1 + 15 * 2) + 34;
constexpr double SUBTREE_BLOCKS = 1024 * WOTS_KEY_BLOCKS + 1023 * 2;

/// A checksum can only add steps to the 480 that the 64 digits of a digest leave on average.
constexpr double XMSS_CHECK_BLOCKS = 4 * (1 + 480 * 2 + 34 + 10 * 2);

// Keccak permutations: one for every hash but a WOTS+ public key, which takes 10.
constexpr double SLH_SIGNATURE_PERMUTATIONS = 7 * (512 * (51 * 16 + 10) + 511) + 17 * (3 * 16'384 - 1);

NoteKeys random_note_keys() {
    return expand_note_keys(random_secret<32>(), random_secret<64>(), random_secret<32>());
}

void measure_key_encapsulation() {
    const NoteKeys keys = random_note_keys();
    const auto mlkem = mlkem_encapsulate(keys.mlkem.ek, random_secret<32>());
    const auto hqc = hqc_encapsulate(keys.hqc.ek, random_secret<24>(), {});
    const NoteKeys stranger = random_note_keys();
    const SealedNote note = test::must(seal_note_hybrid_v2(x25519_public_key(stranger.x25519), stranger.mlkem.ek,
                                                           stranger.hqc.ek.bytes, {}, Bytes(386)));

    const auto in_x25519 = [](std::string_view what, double limit, const Action& action) {
        report_at_most(what, seconds_per_call(action), sodium_x25519(), limit);
    };
    in_x25519("ML-KEM-768 decapsulation", 1, [&] { DoNotOptimize(mlkem_decapsulate(keys.mlkem, mlkem.ciphertext)); });
    in_x25519("HQC-192 decapsulation", 6, [&] { DoNotOptimize(hqc_decapsulate(keys.hqc, hqc.ciphertext)); });
    in_x25519("trying someone else's note", 9,
              [&] { DoNotOptimize(open_note(keys, {note.epk, note.nonce, note.ciphertext}, {})); });
}

void measure_signatures(platform::Isa isa) {
    const auto row = [&](std::string_view name, double measured, double yardstick, double limit) {
        const std::string what = fmt::format("{}, {}", name, isa_name(isa));
        if (isa == platform::Isa::avx512) {
            report_at_most(what, measured, yardstick, limit);
        } else {
            report(what, measured, yardstick);
        }
    };
    const ByteView message = bytes_of("a seal");
    XmssKey key = new_random_xmss_key();
    const XmssRoot root = xmss_public_root(key);
    const XmssSignature signature = xmss_sign(key, message).value();
    const SlhKeypair keypair = test::must(slh_keypair_from_seed(random_secret<SLH_SEED_BYTES>()));

    const Action subtree = [&] { DoNotOptimize(XmssSubtree(key.seed(), {}).root()); };
    const Action check = [&] {
        ensure(xmss_verify(root, message, signature).has_value(), "the signature was refused");
    };
    const Action sign = [&] { DoNotOptimize(slh_sign(keypair, message)); };
    row("XMSS subtree", seconds_per_call(subtree, 9), SUBTREE_BLOCKS * openssl_blake2s_block(), 1.0 / 4);
    row("XMSS^MT check", seconds_per_call(check), XMSS_CHECK_BLOCKS * openssl_blake2s_block(), 1.0 / 2);
    row("SLH-DSA signature", seconds_per_call(sign, 3), SLH_SIGNATURE_PERMUTATIONS * openssl_keccak_permutation(),
        1.0 / 3);
}

}  // namespace

void run_group() {
    const WorkerLimit one_thread(1);
    measure_key_encapsulation();
    for (const platform::Isa isa : platform::supported_isas()) {
        if (isa == platform::Isa::baseline) continue;
        const platform::ScopedIsa scoped(isa);
        measure_signatures(isa);
    }
}

}  // namespace kov::bench
