#include "harness.h"
#include "hash/blake2s.h"
#include "hash/keccak.h"
#include "platform/cpu.h"
#include "support/data.h"
#include "yardsticks.h"

namespace kov::bench {
namespace {

constexpr size_t MESSAGES = 32;
constexpr size_t BLOCKS_PER_MESSAGE = 32;
constexpr size_t BLOCKS = MESSAGES * BLOCKS_PER_MESSAGE;

void compare(std::string_view what, platform::Isa isa, const Action& action, double (*yardstick)(), double factor) {
    report_faster_by(fmt::format("{}, {}", what, isa_name(isa)), seconds_per_call(action) / BLOCKS, yardstick(),
                     factor);
}

}  // namespace

void run_group() {
    const Bytes blake2s_input = test::counting_bytes(BLOCKS * hash::BLAKE2S_BLOCK_BYTES);
    // One byte short, so that the padding needs no block of its own.
    const Bytes keccak_input = test::counting_bytes(BLOCKS * hash::KECCAK_256.rate - MESSAGES);
    std::vector<Bytes32> digests(MESSAGES);
    Bytes outputs(MESSAGES * sizeof(Bytes32));

    for (const auto isa : platform::supported_isas()) {
        if (isa == platform::Isa::baseline) continue;
        const platform::ScopedIsa scoped(isa);
        const bool wide = isa == platform::Isa::avx512;
        const Action blake2s_lanes = [&] { hash::blake2s_many(blake2s_input, digests); };
        const Action keccak_lanes = [&] { hash::sponge_many(hash::KECCAK_256, MESSAGES, keccak_input, outputs); };
        const Action blake2s_one = [&] { DoNotOptimize(hash::blake2s(blake2s_input)); };
        const Action keccak_one = [&] { DoNotOptimize(hash::keccak256(keccak_input)); };
        compare("BLAKE2s block, many lanes", isa, blake2s_lanes, openssl_blake2s_block, wide ? 6 : 2.5);
        compare("Keccak-f, many lanes", isa, keccak_lanes, openssl_keccak_permutation, wide ? 5 : 2);
        compare("BLAKE2s block, one long message", isa, blake2s_one, openssl_blake2s_block, 0.8);
        compare("Keccak-f, one long message", isa, keccak_one, openssl_keccak_permutation, 0.8);
    }
}

}  // namespace kov::bench
