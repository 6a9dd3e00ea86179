#include "crypto/hqc/reed_muller.h"

#include "crypto/constant_time.h"

namespace kov::crypto::hqc {
namespace {

constexpr size_t WORD_BITS = 128;
constexpr size_t LANES = 8;
constexpr size_t CHUNK_BITS = 16;
static_assert(OUTER_CODEWORD_BYTES % LANES == 0);

/// One value for each of eight blocks. Comparing two of these gives masks, never a branch.
using Lanes [[gnu::vector_size(LANES * sizeof(int16_t))]] = int16_t;
using Spectrum = std::array<Lanes, WORD_BITS>;

uint64_t mask_of_bit(uint8_t byte, unsigned bit) {
    return opaque(-static_cast<uint64_t>((byte >> bit) & 1));
}

/// For each bit of the word, how many copies say zero minus how many say one.
Spectrum count_votes(std::span<const uint64_t> blocks) {
    Spectrum votes;
    votes.fill(Lanes{} + int16_t{INNER_COPIES});
    for (size_t offset = 0; offset < INNER_COPIES * WORD_BITS; offset += CHUNK_BITS) {
        Lanes chunk{};
        for (size_t lane = 0; lane < LANES; ++lane) {
            chunk[lane] = static_cast<int16_t>(blocks[lane * INNER_BLOCK_WORDS + offset / 64] >> (offset % 64));
        }
        for (size_t bit = 0; bit < CHUNK_BITS; ++bit) {
            votes[offset % WORD_BITS + bit] -= (chunk & 1) << 1;
            chunk >>= 1;
        }
    }
    return votes;
}

/// Turns the votes into their correlation with each linear word.
void hadamard_transform(Spectrum& values) {
    for (size_t step = 1; step < WORD_BITS; step *= 2) {
        for (size_t start = 0; start < WORD_BITS; start += 2 * step) {
            for (size_t t = start; t < start + step; ++t) {
                const Lanes difference = values[t] - values[t + step];
                values[t] += values[t + step];
                values[t + step] = difference;
            }
        }
    }
}

Lanes find_peak(const Spectrum& correlations) {
    Lanes best_size = Lanes{} - 1;
    Lanes best_byte{};
    for (size_t t = 0; t < WORD_BITS; ++t) {
        const Lanes negative = correlations[t] >> 15;
        const Lanes size = (correlations[t] ^ negative) - negative;
        const Lanes byte = (negative & 0x80) | static_cast<int16_t>(t);
        const Lanes better = size > best_size;
        best_size ^= better & (best_size ^ size);
        best_byte ^= better & (best_byte ^ byte);
    }
    return best_byte;
}

}  // namespace

void reed_muller_encode(const OuterCodeword& bytes, std::span<uint64_t, CODEWORD_WORDS> codeword) {
    // Bit t of row k is bit k of t.
    constexpr std::array<uint64_t, 6> ROWS = {0xAAAA'AAAA'AAAA'AAAA, 0xCCCC'CCCC'CCCC'CCCC, 0xF0F0'F0F0'F0F0'F0F0,
                                              0xFF00'FF00'FF00'FF00, 0xFFFF'0000'FFFF'0000, 0xFFFF'FFFF'0000'0000};
    for (size_t block = 0; block < bytes.size(); ++block) {
        uint64_t low = mask_of_bit(bytes[block], 7);
        for (unsigned k = 0; k < ROWS.size(); ++k) low ^= ROWS[k] & mask_of_bit(bytes[block], k);
        const uint64_t high = low ^ mask_of_bit(bytes[block], 6);
        for (size_t copy = 0; copy < INNER_COPIES; ++copy) {
            codeword[block * INNER_BLOCK_WORDS + 2 * copy] = low;
            codeword[block * INNER_BLOCK_WORDS + 2 * copy + 1] = high;
        }
    }
}

OuterCodeword reed_muller_decode(std::span<const uint64_t, CODEWORD_WORDS> received) {
    OuterCodeword bytes;
    for (size_t first = 0; first < bytes.size(); first += LANES) {
        Spectrum spectrum = count_votes(received.subspan(first * INNER_BLOCK_WORDS, LANES * INNER_BLOCK_WORDS));
        hadamard_transform(spectrum);
        const Lanes peaks = find_peak(spectrum);
        for (size_t lane = 0; lane < LANES; ++lane) bytes[first + lane] = static_cast<uint8_t>(peaks[lane]);
    }
    return bytes;
}

}  // namespace kov::crypto::hqc
