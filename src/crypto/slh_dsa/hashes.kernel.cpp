#include "crypto/slh_dsa/hashes_kernels.h"
#include "hash/keccak.h"
#include "hash/keccak_lanes.h"

namespace kov::crypto::slh::KOV_ISA {
namespace {

using namespace hash::KOV_ISA;

// Seeds, addresses and nodes are all whole Keccak words, so they go into the state without any shifting.
constexpr size_t WORD_BYTES = sizeof(uint64_t);
constexpr size_t NODE_WORDS = NODE_BYTES / WORD_BYTES;
constexpr size_t ADDRESS_WORDS = 4;
constexpr size_t RATE_WORDS = hash::SHAKE256.rate / WORD_BYTES;

template <class WordOfLane, size_t... LANE>
KOV_INLINE U64Lanes gather(WordOfLane word_of_lane, std::index_sequence<LANE...>) {
    return U64Lanes{word_of_lane(LANE)...};
}

/// Lanes beyond the `used` ones repeat the first.
template <class WordOfLane>
KOV_INLINE U64Lanes gather(size_t used, WordOfLane word_of_lane) {
    return gather([&](size_t lane) { return word_of_lane(lane < used ? lane : 0); },
                  std::make_index_sequence<U64_LANES>());
}

/// Word `index` of the address in its big-endian form.
KOV_INLINE uint64_t address_word(const Address& address, size_t index) {
    const auto pair = [](uint64_t first, uint32_t second) { return __builtin_bswap64(first << 32 | second); };
    switch (index) {
        case 0: return pair(address.layer, 0);
        case 1: return __builtin_bswap64(address.tree);
        case 2: return pair(static_cast<uint32_t>(address.purpose), address.key_pair);
        default: return pair(address.chain_or_height, address.step_or_index);
    }
}

KOV_INLINE void hash_group(const Node& pk_seed, const Address* addresses, size_t used, const Node* inputs, size_t arity,
                           Node* outputs) {
    U64Lanes state[hash::KECCAK_WORDS];
#pragma GCC unroll 25
    for (U64Lanes& word : state) word = U64Lanes{};
    for (size_t i = 0; i < NODE_WORDS; ++i) state[i] += load<uint64_t>(pk_seed.data() + i * WORD_BYTES);
#pragma GCC unroll 4
    for (size_t i = 0; i < ADDRESS_WORDS; ++i) {
        state[NODE_WORDS + i] = gather(used, [&](size_t lane) { return address_word(addresses[lane], i); });
    }

    size_t filled = NODE_WORDS + ADDRESS_WORDS;
    for (size_t offset = 0; offset < arity * NODE_BYTES; offset += WORD_BYTES) {
        state[filled] ^= gather(used, [&](size_t lane) {
            return load<uint64_t>(reinterpret_cast<const uint8_t*>(inputs + lane * arity) + offset);
        });
        if (++filled == RATE_WORDS) {
            keccak_f(state);
            filled = 0;
        }
    }
    state[filled] ^= uint64_t{hash::SHAKE256.padding};
    state[RATE_WORDS - 1] ^= uint64_t{1} << 63;
    keccak_f(state);

    for (size_t lane = 0; lane < used; ++lane) {
        for (size_t i = 0; i < NODE_WORDS; ++i) store<uint64_t>(outputs[lane].data() + i * WORD_BYTES, state[i][lane]);
    }
}

void hash_many(const Node& pk_seed, const Address* addresses, size_t count, const Node* inputs, size_t arity,
               Node* outputs) {
    size_t done = 0;
    for (; done + U64_LANES <= count; done += U64_LANES) {
        hash_group(pk_seed, addresses + done, U64_LANES, inputs + done * arity, arity, outputs + done);
    }
    if (done < count) hash_group(pk_seed, addresses + done, count - done, inputs + done * arity, arity, outputs + done);
}

}  // namespace

const AddressedHashKernels ADDRESSED_HASH_KERNELS = {hash_many};

}  // namespace kov::crypto::slh::KOV_ISA
