#pragma once

// The layers and rounds of the Poseidon permutation, generic over the field: `Fp`, `Fp2` or a kernel's `PackedField`.
// Hashing, witness generation and the gate's constraints all run `poseidon_rounds`, so they cannot drift apart.

#include <array>
#include <bit>

#include "proof/field/extension.h"
#include "proof/poseidon/constants.h"

namespace kov::proof {

template <class F>
using PoseidonState = std::array<F, SPONGE_WIDTH>;

namespace circulant {

/// Half of (first half of the row + sign * second half).
template <std::size_t N>
consteval std::array<std::int64_t, N / 2> fold_row(std::array<std::int64_t, N> row, std::int64_t sign) {
    std::array<std::int64_t, N / 2> folded{};
    for (std::size_t j = 0; j < N / 2; ++j) folded[j] = (row[j] + sign * row[j + N / 2]) / 2;
    return folded;
}

/// out[i] is the sum of ROW[j] * in[(i + j) mod N], where terms that wrap around are multiplied by WRAP_SIGN.
/// Every entry of ROW must be a power of two or the negative of one.
template <auto ROW, std::int64_t WRAP_SIGN, class Word, std::size_t N>
KOV_FIELD_INLINE std::array<Word, N> correlate_by_shifts(const std::array<Word, N>& in) {
    std::array<Word, N> out{};
#pragma GCC unroll 6
    for (std::size_t i = 0; i < N; ++i) {
#pragma GCC unroll 6
        for (std::size_t j = 0; j < N; ++j) {
            const std::int64_t factor = i + j < N ? ROW[j] : WRAP_SIGN * ROW[j];
            const Word term = in[(i + j) % N] << std::countr_zero(static_cast<std::uint64_t>(factor));
            out[i] = factor > 0 ? out[i] + term : out[i] - term;
        }
    }
    return out;
}

/// The product of a circulant matrix with a vector of integers, by x^N - 1 = (x^(N/2) - 1)(x^(N/2) + 1). The MDS row
/// is such that only shifts remain once it has been split twice.
template <auto ROW, class Word, std::size_t N>
KOV_FIELD_INLINE std::array<Word, N> multiply(const std::array<Word, N>& in) {
    if constexpr (N % 2 != 0) {
        return correlate_by_shifts<ROW, 1>(in);
    } else {
        std::array<Word, N / 2> sums;
        std::array<Word, N / 2> differences;
#pragma GCC unroll 6
        for (std::size_t i = 0; i < N / 2; ++i) {
            sums[i] = in[i] + in[i + N / 2];
            differences[i] = in[i] - in[i + N / 2];
        }
        sums = multiply<fold_row(ROW, 1)>(sums);
        differences = correlate_by_shifts<fold_row(ROW, -1), -1>(differences);
        std::array<Word, N> out;
#pragma GCC unroll 6
        for (std::size_t i = 0; i < N / 2; ++i) {
            out[i] = sums[i] + differences[i];
            out[i + N / 2] = sums[i] - differences[i];
        }
        return out;
    }
}

}  // namespace circulant

template <class F>
KOV_FIELD_INLINE F poseidon_sbox_monomial(F x) {
    const F square = x * x;
    return (x * square) * (square * square);
}

template <class F>
void poseidon_sbox_layer(PoseidonState<F>& state) {
    // Step by step over all elements, so that neighbouring products do not wait for one another.
    PoseidonState<F> powers;
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) powers[i] = state[i] * state[i];
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) {
        state[i] *= powers[i];
        powers[i] *= powers[i];
    }
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i] *= powers[i];
}

/// `round` is below POSEIDON_ROUNDS.
template <class F>
void poseidon_constant_layer(PoseidonState<F>& state, std::size_t round) {
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i] += Fp::from_canonical(POSEIDON_ROUND_CONSTANTS[round][i]);
}

/// The entries are so small that the 32-bit halves of the elements go through the matrix as plain integers.
template <class F>
void poseidon_mds_layer(PoseidonState<F>& state) {
    std::array<typename F::Word, SPONGE_WIDTH> low;
    std::array<typename F::Word, SPONGE_WIDTH> high;
#pragma GCC unroll 12
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) {
        low[i] = state[i].value() & FIELD_EPSILON;
        high[i] = state[i].value() >> 32;
    }
    auto low_sums = circulant::multiply<MDS_CIRCULANT_ROW>(low);
    auto high_sums = circulant::multiply<MDS_CIRCULANT_ROW>(high);
    low_sums[0] += low[0] * std::uint64_t{MDS_DIAGONAL[0]};
    high_sums[0] += high[0] * std::uint64_t{MDS_DIAGONAL[0]};
#pragma GCC unroll 12
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i] = F::from_halves(low_sums[i], high_sums[i]);
}

/// In the extension the matrix acts on each component by itself.
void poseidon_mds_layer(PoseidonState<Fp2>& state);

template <class F>
void poseidon_partial_first_constant_layer(PoseidonState<F>& state) {
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i] += Fp::from_canonical(PARTIAL_FIRST_ROUND_CONSTANTS[i]);
}

template <class F>
void poseidon_mds_partial_layer_init(PoseidonState<F>& state) {
    const PoseidonState<F> before = state;
    for (std::size_t column = 1; column < SPONGE_WIDTH; ++column) {
        ProductSum<F> sum;
#pragma GCC unroll 11
        for (std::size_t row = 1; row < SPONGE_WIDTH; ++row) {
            sum.add(before[row], Fp::from_canonical(PARTIAL_INITIAL_MATRIX[row - 1][column - 1]));
        }
        state[column] = sum.value();
    }
}

/// `round` is below PARTIAL_ROUNDS.
template <class F>
KOV_FIELD_INLINE void poseidon_mds_partial_layer_fast(PoseidonState<F>& state, std::size_t round) {
    const F first = state[0];
    ProductSum<F> sum;
#pragma GCC unroll 11
    for (std::size_t i = 1; i < SPONGE_WIDTH; ++i) {
        sum.add(state[i], Fp::from_canonical(PARTIAL_W_HAT_VECTORS[round][i - 1]));
        state[i] += first * Fp::from_canonical(PARTIAL_V_VECTORS[round][i - 1]);
    }
    sum.add(first, Fp::from_canonical(MDS_CIRCULANT_ROW[0] + MDS_DIAGONAL[0]));
    state[0] = sum.value();
}

/// Four full rounds from round `first` on. See `poseidon_rounds` for the hook.
template <class F, class Hook>
void poseidon_full_rounds(PoseidonState<F>& state, std::size_t first, Hook& at_sbox_input) {
    for (std::size_t round = first; round < first + HALF_FULL_ROUNDS; ++round) {
        poseidon_constant_layer(state, round);
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) at_sbox_input(round, i, state[i]);
        poseidon_sbox_layer(state);
        poseidon_mds_layer(state);
    }
}

/// The whole permutation. Before every S-box it calls `at_sbox_input(round, index, F& value)`, which may read the value
/// or replace it: for elements 0 to 11 in rounds 0 to 3, element 0 in rounds 4 to 25, and 0 to 11 in rounds 26 to 29.
template <class F, class Hook>
void poseidon_rounds(PoseidonState<F>& state, Hook&& at_sbox_input) {
    poseidon_full_rounds(state, 0, at_sbox_input);
    poseidon_partial_first_constant_layer(state);
    poseidon_mds_partial_layer_init(state);
    for (std::size_t round = 0; round < PARTIAL_ROUNDS; ++round) {
        at_sbox_input(HALF_FULL_ROUNDS + round, std::size_t{0}, state[0]);
        state[0] = poseidon_sbox_monomial(state[0]) + Fp::from_canonical(PARTIAL_ROUND_CONSTANTS[round]);
        poseidon_mds_partial_layer_fast(state, round);
    }
    poseidon_full_rounds(state, HALF_FULL_ROUNDS + PARTIAL_ROUNDS, at_sbox_input);
}

}  // namespace kov::proof
