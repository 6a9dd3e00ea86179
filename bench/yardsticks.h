#pragma once

#include <string_view>

// What well-known libraries need for comparable work, in seconds on one thread. Each call measures afresh, so take a
// yardstick next to the measurement that it is for.

namespace kov::bench {

/// OpenSSL, per 64-byte block of one long message.
double openssl_blake2s_block();

/// OpenSSL, per permutation of one long message.
double openssl_keccak_permutation();

/// libsodium, one X25519.
double sodium_x25519();

/// nlohmann-json, parsing the text into its value tree.
double nlohmann_parse(std::string_view text, int samples = 5);

/// nlohmann-json, writing the text from its value tree.
double nlohmann_write(std::string_view text, int samples = 5);

}  // namespace kov::bench
