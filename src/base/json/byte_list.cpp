#include "base/json/byte_list.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kov::json {
namespace {

constexpr size_t VECTOR = 16;
constexpr size_t WINDOW = 4 * VECTOR;
constexpr uint32_t LONGEST_UNIT = 4;  // "255,"

/// A byte's digits and the comma after them, first character in the lowest byte.
struct Unit {
    uint32_t text;
    uint32_t length;
};

constexpr std::array<Unit, 256> UNITS = [] {
    std::array<Unit, 256> units{};
    for (uint32_t value = 0; value < units.size(); ++value) {
        Unit unit{',', 1};
        for (uint32_t rest = value; rest != 0 || unit.length == 1; rest /= 10) {
            unit = {unit.text << 8 | ('0' + rest % 10), unit.length + 1};
        }
        units[value] = unit;
    }
    return units;
}();

/// Moves the comma into the top byte, which lines up the digits of all lengths and drops whatever followed.
constexpr uint32_t align_to_comma(uint32_t text, uint64_t length) {
    return text << ((32 - 8 * length) % 32);
}

constexpr uint64_t fingerprint(uint32_t aligned, uint64_t length) {
    return length << 32 | aligned;
}

constexpr std::array<uint64_t, 256> FINGERPRINTS = [] {
    std::array<uint64_t, 256> prints{};
    for (size_t value = 0; value < prints.size(); ++value) {
        prints[value] = fingerprint(align_to_comma(UNITS[value].text, UNITS[value].length), UNITS[value].length);
    }
    return prints;
}();

/// One multiplication gathers 100 * hundreds + 10 * tens + ones in the third byte.
constexpr uint8_t guess_value(uint32_t aligned) {
    return static_cast<uint8_t>((aligned & 0x0f0f0f) * (100U << 16 | 10U << 8 | 1U) >> 16);
}

__m128i load(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

uint64_t comma_bits(const char* window) {
    uint64_t bits = 0;
    for (size_t at = 0; at < WINDOW; at += VECTOR) {
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(load(window + at), _mm_set1_epi8(',')));
        bits |= static_cast<uint64_t>(found) << at;
    }
    return bits;
}

/// Adds up `score`, which gives 0, -1 or -2 for each byte as comparisons do, over `vectors` vectors; gives -sum.
template <class Score>
size_t tally(const void* data, size_t vectors, Score score) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (size_t i = 0; i < vectors; ++i) {
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_sub_epi8(zero, score(load(bytes + i * VECTOR))), zero));
    }
    return static_cast<size_t>(_mm_cvtsi128_si64(_mm_add_epi64(sums, _mm_srli_si128(sums, 8))));
}

}  // namespace

ByteRun decode_byte_run(std::string_view text, std::span<uint8_t> out) {
    const char* const characters = text.data();
    size_t count = 0;
    size_t taken = 0;
    for (size_t window = 0; window + WINDOW + LONGEST_UNIT <= text.size(); window += WINDOW) {
        uint64_t commas = comma_bits(characters + window);
        if (commas == 0) break;
        for (; commas != 0; commas &= commas - 1) {
            const size_t end = window + static_cast<unsigned>(std::countr_zero(commas)) + 1;
            uint32_t word;
            std::memcpy(&word, characters + taken, sizeof word);
            const uint32_t aligned = align_to_comma(word, end - taken);
            const uint8_t value = guess_value(aligned);
            // Writing the guess back out is the whole check: it covers stray characters, leading zeros and range.
            if (FINGERPRINTS[value] != fingerprint(aligned, end - taken) || count == out.size()) [[unlikely]] {
                return {count, taken};
            }
            out[count++] = value;
            taken = end;
        }
    }
    return {count, taken};
}

size_t byte_list_bound(std::string_view text) {
    const std::string_view list = text.substr(0, text.find(']'));
    const size_t vectors = list.size() / VECTOR;
    const std::string_view tail = list.substr(vectors * VECTOR);
    return 1 + tally(list.data(), vectors, [](__m128i v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(',')); }) +
           static_cast<size_t>(std::count(tail.begin(), tail.end(), ','));
}

size_t byte_run_length(ByteView bytes) {
    const auto extra_digits = [](__m128i v) {
        const auto at_least = [v](char floor) { return _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(floor)), v); };
        return _mm_add_epi8(at_least(10), at_least(100));
    };
    const size_t vectors = bytes.size() / VECTOR;
    size_t length = 2 * vectors * VECTOR + tally(bytes.data(), vectors, extra_digits);
    for (const uint8_t byte : bytes.subspan(vectors * VECTOR)) length += UNITS[byte].length;
    return length;
}

void encode_byte_run(ByteView bytes, char* out) {
#pragma GCC unroll 4
    for (const uint8_t byte : bytes) {
        const Unit& unit = UNITS[byte];
        std::memcpy(out, &unit.text, sizeof unit.text);
        out += unit.length;
    }
}

}  // namespace kov::json
