#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "crypto/hqc/reed_solomon.h"

/// HQC's inner code: each byte becomes five copies of its 128-bit word in the Reed-Muller code RM(1, 7). Both
/// directions run in constant time.
namespace kov::crypto::hqc {

constexpr size_t INNER_COPIES = 5;
constexpr size_t INNER_BLOCK_WORDS = 2 * INNER_COPIES;
constexpr size_t CODEWORD_WORDS = OUTER_CODEWORD_BYTES * INNER_BLOCK_WORDS;

void reed_muller_encode(const OuterCodeword& bytes, std::span<uint64_t, CODEWORD_WORDS> codeword);

/// For each block, the byte whose encoding is nearest; on a tie, the one with the lowest seven low bits.
OuterCodeword reed_muller_decode(std::span<const uint64_t, CODEWORD_WORDS> received);

}  // namespace kov::crypto::hqc
