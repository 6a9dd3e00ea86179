#include "base/secret.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kov {

void wipe_memory(void* memory, size_t size) noexcept {
    if (size != 0) sodium_memzero(memory, size);
}

void wipe_memory_uncached(void* memory, size_t size) noexcept {
#if defined(__SSE2__)
    constexpr size_t STEP = 64;
    auto* const bytes = static_cast<char*>(memory);
    const size_t head = std::min(size, (STEP - reinterpret_cast<std::uintptr_t>(bytes) % STEP) % STEP);
    const size_t body = (size - head) / STEP * STEP;
    wipe_memory(bytes, head);
    const __m128i zero = _mm_setzero_si128();
    for (char* line = bytes + head; line != bytes + head + body; line += STEP) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(line), zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(line + 16), zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(line + 32), zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(line + 48), zero);
    }
    // Streamed stores are weakly ordered: they must be done before the memory is handed to anyone else.
    _mm_sfence();
    wipe_memory(bytes + head + body, size - head - body);
    // The stores stay even if the memory is freed right after: the optimiser must assume it is read.
    asm volatile("" : : "r"(bytes) : "memory");
#else
    wipe_memory(memory, size);
#endif
}

bool constant_time_equal(ByteView a, ByteView b) {
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace kov
