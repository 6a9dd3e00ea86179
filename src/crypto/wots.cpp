#include "crypto/wots.h"

#include <algorithm>
#include <array>

#include "crypto/constant_time.h"
#include "crypto/winternitz.h"
#include "crypto/wots_kernels.h"
#include "hash/blake2s.h"

namespace kov::crypto {
namespace {

constexpr size_t STACK_USED = 64 * 1024;

using ChainPlaces = std::array<uint8_t, WOTS_CHAINS>;

ChainPlaces wots_digits(ByteView message) {
    return winternitz_digits(hash::Blake2s(WOTS_MESSAGE_TAG).update(message).finish());
}

/// Moves each value from its place in `from` to its place in `to`.
void walk_chains(const HashNode& pk_seed, std::span<HashNode> values, const ChainPlaces& from, const ChainPlaces& to) {
    std::array<ChainWalk, WOTS_CHAINS> walks;
    for (uint32_t chain = 0; chain < WOTS_CHAINS; ++chain) {
        walks[chain] = {values[chain], chain, from[chain], static_cast<uint32_t>(to[chain] - from[chain])};
    }
    std::ranges::sort(walks, std::greater(), &ChainWalk::steps);
    KOV_FOR_ACTIVE_ISA(WOTS_KERNELS).walk_chains(pk_seed, walks.data(), walks.size());
    for (const ChainWalk& walk : walks) values[walk.chain] = walk.value;
}

}  // namespace

void wots_public_keys(std::span<const WotsKey> keys, std::span<HashNode> hashes) {
    ensure(keys.size() == hashes.size(), "each WOTS+ key has one public key");
    with_stack_wiped<STACK_USED>(
        [&] { KOV_FOR_ACTIVE_ISA(WOTS_KERNELS).public_keys(keys.data(), keys.size(), hashes.data()); });
}

WotsSignature wots_sign(const WotsKey& key, ByteView message) {
    return with_stack_wiped<STACK_USED>([&] {
        WotsSignature signature{key.pk_seed, std::vector<HashNode>(WOTS_CHAINS)};
        for (uint32_t chain = 0; chain < WOTS_CHAINS; ++chain) {
            signature.chains[chain] = hash::Blake2s(WOTS_START_TAG).update(key.seed).le<uint32_t>(chain).finish();
        }
        walk_chains(key.pk_seed, signature.chains, {}, wots_digits(message));
        return signature;
    });
}

std::optional<HashNode> wots_public_key_from_signature(ByteView message, const WotsSignature& signature) {
    if (signature.chains.size() != WOTS_CHAINS) return std::nullopt;
    std::array<HashNode, WOTS_CHAINS> ends;
    std::ranges::copy(signature.chains, ends.begin());
    walk_chains(signature.pk_seed, ends, wots_digits(message), winternitz_ends<WOTS_CHAINS>());

    hash::Blake2s public_key(WOTS_PUBLIC_KEY_TAG);
    for (const HashNode& end : ends) public_key.update(end);
    return public_key.finish();
}

}  // namespace kov::crypto
