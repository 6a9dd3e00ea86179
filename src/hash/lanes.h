#pragma once

// Vectors of words, one lane per message, for *.kernel.cpp files only (see platform/cpu.h). They take the usual
// operators, also with a plain number on one side, and [] for a lane.

#ifndef KOV_ISA
#error "lanes are for *.kernel.cpp files"
#endif

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#define KOV_INLINE [[gnu::always_inline]] inline

namespace kov::hash::KOV_ISA {

#if defined(__AVX512F__)
constexpr size_t VECTOR_BYTES = 64;
#elif defined(__AVX2__)
constexpr size_t VECTOR_BYTES = 32;
#else
constexpr size_t VECTOR_BYTES = 16;
#endif

using U8Lanes = uint8_t __attribute__((vector_size(VECTOR_BYTES)));
using U32Lanes = uint32_t __attribute__((vector_size(VECTOR_BYTES)));
using U64Lanes = uint64_t __attribute__((vector_size(VECTOR_BYTES)));
constexpr size_t U32_LANES = VECTOR_BYTES / sizeof(uint32_t);
constexpr size_t U64_LANES = VECTOR_BYTES / sizeof(uint64_t);

/// Neither load nor store needs alignment.
template <class Word>
KOV_INLINE Word load(const void* from) {
    Word word;
    __builtin_memcpy(&word, from, sizeof word);
    return word;
}

template <class Word>
KOV_INLINE void store(void* to, Word word) {
    __builtin_memcpy(to, &word, sizeof word);
}

template <class Word>
constexpr bool IS_VECTOR = sizeof(Word) == VECTOR_BYTES;

template <class Word>
constexpr size_t LANE_BYTES = sizeof(Word);
template <>
inline constexpr size_t LANE_BYTES<U32Lanes> = sizeof(uint32_t);
template <>
inline constexpr size_t LANE_BYTES<U64Lanes> = sizeof(uint64_t);

template <size_t WIDTH, size_t BYTES, size_t... I>
KOV_INLINE U8Lanes rotate_bytes_left(U8Lanes bytes, std::index_sequence<I...>) {
    return __builtin_shufflevector(bytes, bytes, (I - I % WIDTH + (I + WIDTH - BYTES) % WIDTH)...);
}

/// Rotates a plain word, or each lane.
template <unsigned BITS, class Word>
KOV_INLINE Word rotate_left(Word word) {
    if constexpr (BITS == 0) {
        return word;
    } else if constexpr (VECTOR_BYTES == 32 && IS_VECTOR<Word> && BITS % 8 == 0) {
        // AVX2 cannot rotate, but moves whole bytes in one step.
        const auto bytes = reinterpret_cast<U8Lanes>(word);
        return reinterpret_cast<Word>(
            rotate_bytes_left<LANE_BYTES<Word>, BITS / 8>(bytes, std::make_index_sequence<VECTOR_BYTES>()));
    } else {
        return word << BITS | word >> (8 * LANE_BYTES<Word> - BITS);
    }
}

template <class Word>
KOV_INLINE Word xor3(Word a, Word b, Word c) {
#if defined(__AVX512F__)
    if constexpr (IS_VECTOR<Word>) return Word(_mm512_ternarylogic_epi64(__m512i(a), __m512i(b), __m512i(c), 0x96));
#endif
    return a ^ b ^ c;
}

/// a ^ (~b & c)
template <class Word>
KOV_INLINE Word xor_and_not(Word a, Word b, Word c) {
#if defined(__AVX512F__)
    if constexpr (IS_VECTOR<Word>) return Word(_mm512_ternarylogic_epi64(__m512i(a), __m512i(b), __m512i(c), 0xd2));
#endif
    return a ^ (~b & c);
}

template <size_t FIRST, class Lanes, size_t... I>
KOV_INLINE Lanes interleave(Lanes a, Lanes b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (FIRST + I / 2 + I % 2 * sizeof...(I))...);
}

/// Swaps rows and columns of a square of as many vectors as there are lanes: consecutive words of each message become
/// one word of all messages, and back.
template <class Lanes>
KOV_INLINE void transpose(Lanes* rows) {
    constexpr size_t N = VECTOR_BYTES / LANE_BYTES<Lanes>;
#pragma GCC unroll 4
    for (size_t step = 1; step < N; step *= 2) {
        Lanes mixed[N];
#pragma GCC unroll 8
        for (size_t i = 0; i < N / 2; ++i) {
            mixed[2 * i] = interleave<0>(rows[i], rows[i + N / 2], std::make_index_sequence<N>());
            mixed[2 * i + 1] = interleave<N / 2>(rows[i], rows[i + N / 2], std::make_index_sequence<N>());
        }
#pragma GCC unroll 16
        for (size_t i = 0; i < N; ++i) rows[i] = mixed[i];
    }
}

}  // namespace kov::hash::KOV_ISA
