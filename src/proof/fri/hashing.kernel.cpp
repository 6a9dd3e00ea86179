#include "hash/keccak.h"
#include "hash/keccak_lanes.h"
#include "proof/fri/kernels.h"
#include "proof/poseidon/constants.h"

namespace kov::proof::KOV_ISA {
namespace {

using hash::KOV_ISA::keccak_f;
using hash::KOV_ISA::load;
using hash::KOV_ISA::store;
using Lanes = hash::KOV_ISA::U64Lanes;
using State = Lanes[hash::KECCAK_WORDS];

constexpr std::size_t LANES = hash::KOV_ISA::U64_LANES;
constexpr std::size_t RATE_WORDS = hash::KECCAK_256.rate / sizeof(std::uint64_t);
constexpr std::size_t HASH_WORDS = 4;

KOV_INLINE std::size_t at_most(std::size_t value, std::size_t limit) {
    return value < limit ? value : limit;
}

/// Pads the last block, which holds `length` bytes, and permutes.
KOV_INLINE void finish(State& state, std::size_t length) {
    state[length / 8] ^= std::uint64_t{hash::KECCAK_256.padding} << (length % 8 * 8);
    state[RATE_WORDS - 1] ^= std::uint64_t{1} << 63;
    keccak_f(state);
}

/// Sets the words from `first` on to zero. Left to itself, the compiler would pick a slow string instruction.
template <std::size_t FIRST>
KOV_INLINE void clear_from(State& state) {
#pragma GCC unroll 25
    for (std::size_t i = FIRST; i < hash::KECCAK_WORDS; ++i) state[i] = Lanes{};
}

KOV_INLINE void write_digests(const State& state, KeccakDigest* digests, std::size_t count) {
    for (std::size_t lane = 0; lane < count; ++lane) {
        auto* const bytes = reinterpret_cast<std::uint8_t*>(digests + lane);
        for (std::size_t word = 0; word < 3; ++word) store<std::uint64_t>(bytes + 8 * word, state[word][lane]);
        bytes[KeccakDigest::SIZE - 1] = static_cast<std::uint8_t>(state[3][lane]);
    }
}

void hash_rows(const FieldMatrix& matrix, std::size_t first_row, std::size_t count, KeccakDigest* digests) {
    // There are more columns than the processor's own prefetcher can follow.
    constexpr std::size_t PREFETCH_ROWS = 8;
    for (std::size_t done = 0; done < count; done += LANES) {
        const std::size_t ahead = done + PREFETCH_ROWS < count ? PREFETCH_ROWS : 0;
        State state;
        clear_from<0>(state);
        for (std::size_t column = 0;; column += RATE_WORDS) {
            const std::size_t words = at_most(matrix.columns() - column, RATE_WORDS);
            for (std::size_t i = 0; i < words; ++i) {
                const Fp* const elements = matrix.column_data(column + i) + first_row + done;
                __builtin_prefetch(elements + ahead);
                state[i] ^= load<Lanes>(elements);
            }
            if (words < RATE_WORDS) break;
            keccak_f(state);
        }
        finish(state, matrix.columns() % RATE_WORDS * sizeof(Fp));
        write_digests(state, digests + done, at_most(count - done, LANES));
    }
}

void hash_pairs(const KeccakDigest* children, KeccakDigest* parents, std::size_t count) {
    // Two neighbouring digests are the message as it stands: six words and two bytes.
    constexpr std::size_t LENGTH = 2 * sizeof(KeccakDigest);
    constexpr std::size_t WHOLE_WORDS = LENGTH / 8;
    static_assert(LENGTH % 8 == sizeof(std::uint16_t));
    for (std::size_t done = 0; done < count; done += LANES) {
        const std::size_t used = at_most(count - done, LANES);
        State state;
        clear_from<0>(state);
        for (std::size_t lane = 0; lane < used; ++lane) {
            const auto* const message = reinterpret_cast<const std::uint8_t*>(children + 2 * (done + lane));
            for (std::size_t i = 0; i < WHOLE_WORDS; ++i) state[i][lane] = load<std::uint64_t>(message + 8 * i);
            state[WHOLE_WORDS][lane] = load<std::uint16_t>(message + 8 * WHOLE_WORDS);
        }
        finish(state, LENGTH);
        write_digests(state, parents + done, used);
    }
}

std::uint64_t find_nonce(const Fp* sponge, std::size_t position, std::uint32_t bits, std::uint64_t begin,
                         std::uint64_t end) {
    const std::uint64_t must_be_zero = bits >= 64 ? UINT64_MAX : ~(UINT64_MAX >> bits);
    Lanes lane_numbers;
    for (std::size_t lane = 0; lane < LANES; ++lane) lane_numbers[lane] = lane;
    for (std::uint64_t first = begin; first < end; first += LANES) {
        State state;
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i] = Lanes{} + sponge[i].value();
        state[position] = lane_numbers + first;
        clear_from<SPONGE_WIDTH>(state);
        finish(state, SPONGE_WIDTH * sizeof(Fp));

        // The eighth word is the last of the second hash, so the chain's third hash is not needed.
        clear_from<HASH_WORDS>(state);
        finish(state, HASH_WORDS * sizeof(std::uint64_t));
        for (std::size_t lane = 0; lane < LANES; ++lane) {
            if ((state[HASH_WORDS - 1][lane] & must_be_zero) == 0) return at_most(first + lane, end);
        }
    }
    return end;
}

}  // namespace

const KeccakKernels KECCAK_KERNELS{hash_rows, hash_pairs, find_nonce};

}  // namespace kov::proof::KOV_ISA
