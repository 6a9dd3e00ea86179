#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kov::proof {

inline constexpr std::size_t SPONGE_WIDTH = 12;
inline constexpr std::size_t SPONGE_RATE = 8;

/// Full rounds come in two halves, with the partial rounds between them.
inline constexpr std::size_t HALF_FULL_ROUNDS = 4;
inline constexpr std::size_t PARTIAL_ROUNDS = 22;
inline constexpr std::size_t POSEIDON_ROUNDS = 2 * HALF_FULL_ROUNDS + PARTIAL_ROUNDS;

/// The MDS layer gives element i the sum of row[j] * state[(i + j) mod 12], plus diagonal[i] * state[i].
inline constexpr std::array<std::int64_t, SPONGE_WIDTH> MDS_CIRCULANT_ROW{17, 15, 41, 16, 2,  28,
                                                                          13, 13, 39, 18, 34, 20};
inline constexpr std::array<std::int64_t, SPONGE_WIDTH> MDS_DIAGONAL{8};

/// Every entry of the tables below is a canonical field element.
extern const std::uint64_t POSEIDON_ROUND_CONSTANTS[POSEIDON_ROUNDS][SPONGE_WIDTH];

/// The partial rounds in sparse form, derived from the round constants and the MDS matrix.
///
/// Only element 0 meets an S-box in those rounds. The constants of the other elements can therefore be moved back to
/// before the first of them, and each matrix splits into a part that leaves element 0 alone, which also moves back, and
/// an identity matrix with a first row (25, w_hat) and a first column (25, v). Element 0 enters every S-box with the
/// same value as in the plain form.
extern const std::uint64_t PARTIAL_FIRST_ROUND_CONSTANTS[SPONGE_WIDTH];
extern const std::uint64_t PARTIAL_ROUND_CONSTANTS[PARTIAL_ROUNDS];
extern const std::uint64_t PARTIAL_INITIAL_MATRIX[SPONGE_WIDTH - 1][SPONGE_WIDTH - 1];
extern const std::uint64_t PARTIAL_V_VECTORS[PARTIAL_ROUNDS][SPONGE_WIDTH - 1];
extern const std::uint64_t PARTIAL_W_HAT_VECTORS[PARTIAL_ROUNDS][SPONGE_WIDTH - 1];

}  // namespace kov::proof
