// Runs the cryptography under Valgrind's memcheck with every secret marked as undefined memory. A branch or an address
// that depends on a secret then shows as a use of an uninitialised value.

#include <fmt/core.h>
#include <sodium.h>
#include <valgrind/memcheck.h>

#include <algorithm>
#include <cstdio>

#include "base/parallel.h"
#include "crypto/constant_time.h"
#include "crypto/note_cipher.h"
#include "crypto/shamir.h"
#include "crypto/slh_dsa.h"
#include "crypto/xmss.h"
#include "crypto/xwing.h"
#include "platform/cpu.h"
#include "platform/random.h"

namespace kov::crypto {

void declare_public(void* data, size_t size) {
    VALGRIND_MAKE_MEM_DEFINED(data, size);
}

namespace {

void declare_secret(ByteSpan bytes) {
    VALGRIND_MAKE_MEM_UNDEFINED(bytes.data(), bytes.size());
}

template <size_t N>
Secret<N> fresh_secret() {
    auto secret = platform::random_secret<N>();
    declare_secret(secret);
    return secret;
}

/// Guards against a check that passes only because the marks were lost, or declared public too early, on the way.
void expect_secret(ByteView result) {
    Bytes undefined_bits(result.size());
    ensure(VALGRIND_GET_VBITS(result.data(), undefined_bits.data(), result.size()) == 1, "memcheck does not answer");
    ensure(std::ranges::count(undefined_bits, 0) == 0, "a result that should be secret is not tracked as such");
}

void check_xwing() {
    XWingKeyMaterial key = xwing_keygen_from_seed(fresh_secret<32>());
    key.x25519_public = made_public(key.x25519_public);
    const XWingEncapsulation sent = xwing_encapsulate(xwing_public_key(key), fresh_secret<64>()).value();
    expect_secret(sent.secret);
    expect_secret(xwing_decapsulate(made_public(sent.ciphertext), key).value());
}

void check_three_locks() {
    const NoteKeys keys = expand_note_keys(fresh_secret<32>(), fresh_secret<64>(), fresh_secret<32>());
    const auto mlkem = made_public(mlkem_encapsulate(keys.mlkem.ek, fresh_secret<32>()).ciphertext);
    const auto hqc = made_public(hqc_encapsulate(keys.hqc.ek, fresh_secret<24>(), {}).ciphertext);
    const NoteKeyContext context{.epk = made_public(x25519_public_key(fresh_secret<32>()))};

    const SharedSecret mlkem_secret = mlkem_decapsulate(keys.mlkem, mlkem);
    const SharedSecret hqc_secret = hqc_decapsulate(keys.hqc, hqc);
    expect_secret(mlkem_secret);
    expect_secret(hqc_secret);
    expect_secret(derive_note_key_hybrid_v2(x25519(keys.x25519, context.epk),
                                            {mlkem_secret, mlkem, keys.mlkem.ek.bytes},
                                            {hqc_secret, hqc, keys.hqc.ek.bytes}, context));
}

void check_shamir() {
    auto shares = shamir_split(fresh_secret<72>(), 3, 4).value();
    for (ShamirShare& share : shares) expect_secret(share.y);
    expect_secret(shamir_combine(shares).value());
}

void check_wots() {
    const WotsKey key{fresh_secret<32>(), {}};
    HashNode public_key;
    wots_public_keys({&key, 1}, {&public_key, 1});
    expect_secret(public_key);
    expect_secret(wots_sign(key, {}).chains.back());
}

void check_xmss() {
    XmssKey key(fresh_secret<32>());
    expect_secret(xmss_sign(key, {}).value().layers.back().wots.chains.back());
}

void check_slh_dsa() {
    const SlhKeypair keypair = slh_keypair_from_seed(fresh_secret<SLH_SEED_BYTES>()).value();
    expect_secret(ByteView(keypair.sk).first(SLH_SECRET_KEY_BYTES - SLH_PUBLIC_KEY_BYTES));
    ensure(slh_verify(keypair.pk, {}, slh_sign(keypair, {})), "the signature does not hold");
}

void run(std::string_view name, void (*check)()) {
    const auto errors_before = VALGRIND_COUNT_ERRORS;
    check();
    const bool clean = VALGRIND_COUNT_ERRORS == errors_before;
    fmt::print("{}, {}: {}\n", name, isa_name(platform::active_isa()), clean ? "ok" : "DEPENDS ON A SECRET");
}

void run_all() {
    // Valgrind runs one thread at a time, and offers no AVX-512.
    const WorkerLimit one_thread(1);
    for (const platform::Isa isa : platform::supported_isas()) {
        const platform::ScopedIsa scoped(isa);
        run("X-Wing", check_xwing);
        run("three locks", check_three_locks);
        run("WOTS+", check_wots);
    }
    run("Shamir", check_shamir);
    run("XMSS^MT", check_xmss);
    run("SLH-DSA", check_slh_dsa);
}

}  // namespace
}  // namespace kov::crypto

int main() {
    if (!RUNNING_ON_VALGRIND || sodium_init() < 0) {
        std::fputs("run this under: valgrind --error-exitcode=1\n", stderr);
        return 1;
    }
    kov::crypto::run_all();
    return 0;
}
