#pragma once

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"

namespace kov::platform {

/// Where random bytes come from. Code whose tests must steer them takes one of these; the program always passes
/// system_random().
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual Result<void> fill(ByteSpan out) = 0;
};

/// The operating system's generator. Any thread may use it; it fails with "random source failed".
RandomSource& system_random();

/// The functions below draw from system_random(), and panic when it fails.
void random_fill(ByteSpan out);

/// Uniform below the bound, which must not be 0.
uint64_t random_below(uint64_t bound);

template <size_t N>
ByteArray<N> random_array() {
    ByteArray<N> array;
    random_fill(array);
    return array;
}

template <size_t N>
Secret<N> random_secret() {
    Secret<N> secret;
    random_fill(secret);
    return secret;
}

}  // namespace kov::platform
