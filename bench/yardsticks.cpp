#include "yardsticks.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "hash/blake2s.h"
#include "hash/keccak.h"
#include "platform/random.h"

namespace kov::bench {
namespace {

double openssl_block(const EVP_MD* function, size_t block_bytes) {
    constexpr size_t BLOCKS = 2048;
    const Bytes message(BLOCKS * block_bytes - 1, 0x5a);
    ByteArray<EVP_MAX_MD_SIZE> digest;
    return seconds_per_call(
               [&] { EVP_Digest(message.data(), message.size(), digest.data(), nullptr, function, nullptr); }) /
           BLOCKS;
}

}  // namespace

double openssl_blake2s_block() {
    return openssl_block(EVP_blake2s256(), hash::BLAKE2S_BLOCK_BYTES);
}

double openssl_keccak_permutation() {
    return openssl_block(EVP_sha3_256(), hash::SHA3_256.rate);
}

double sodium_x25519() {
    const auto scalar = platform::random_array<32>();
    Bytes32 point;
    Bytes32 shared;
    crypto_scalarmult_base(point.data(), scalar.data());
    return seconds_per_call([&] { DoNotOptimize(crypto_scalarmult(shared.data(), scalar.data(), point.data())); });
}

double nlohmann_parse(std::string_view text, int samples) {
    return seconds_per_call([&] { DoNotOptimize(nlohmann::json::parse(text)); }, samples);
}

double nlohmann_write(std::string_view text, int samples) {
    const auto tree = nlohmann::json::parse(text);
    return seconds_per_call([&] { DoNotOptimize(tree.dump()); }, samples);
}

}  // namespace kov::bench
