#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"

/// Shamir's threshold sharing over the field of AES, byte by byte.
namespace kov::crypto {

struct ShamirShare {
    /// Public, and never zero.
    uint8_t x = 0;
    /// As long as the secret.
    SecretBytes y;
};

/// Makes `count` shares, numbered from 1, of which any `threshold` give the secret back and fewer tell nothing.
/// Fails unless 2 <= threshold <= count <= 32.
Result<std::vector<ShamirShare>> shamir_split(ByteView secret, unsigned threshold, unsigned count);

/// Fails for shares that cannot belong together. Too few shares, or shares of different splits, cannot be told from
/// good ones: they give a wrong secret.
Result<SecretBytes> shamir_combine(std::span<const ShamirShare> shares);

}  // namespace kov::crypto
