#include "crypto/winternitz.h"
#include "crypto/wots_kernels.h"
#include "hash/blake2s.h"
#include "hash/blake2s_lanes.h"

namespace kov::crypto::KOV_ISA {
namespace {

using namespace hash::KOV_ISA;
using hash::BLAKE2S_BLOCK_BYTES;

constexpr size_t WORD_BYTES = sizeof(uint32_t);
constexpr size_t NODE_WORDS = sizeof(HashNode) / WORD_BYTES;

/// One node in each lane.
struct NodeLanes {
    U32Lanes words[NODE_WORDS];

    KOV_INLINE void set(size_t lane, const uint8_t* node) {
        for (size_t i = 0; i < NODE_WORDS; ++i) words[i][lane] = load<uint32_t>(node + i * WORD_BYTES);
    }

    KOV_INLINE void get(size_t lane, uint8_t* node) const {
        for (size_t i = 0; i < NODE_WORDS; ++i) store<uint32_t>(node + i * WORD_BYTES, words[i][lane]);
    }
};

/// One message in each lane: a tag and `FIELD_WORDS` words. No tag is a whole number of words long, so every field
/// straddles two words of the message.
template <const std::string_view& TAG, size_t FIELD_WORDS>
class TaggedMessage {
public:
    KOV_INLINE TaggedMessage() {
#pragma GCC unroll 32
        for (size_t i = 0; i < TAG_BYTES; ++i)
            word(i / WORD_BYTES) |= static_cast<uint32_t>(TAG[i]) << i % WORD_BYTES * 8;
    }

    KOV_INLINE TaggedMessage& add(U32Lanes field) {
        word(next_) |= field << SHIFT;
        word(++next_) = field >> (32 - SHIFT);
        return *this;
    }

    KOV_INLINE TaggedMessage& add(const NodeLanes& node) {
#pragma GCC unroll 8
        for (const U32Lanes field : node.words) add(field);
        return *this;
    }

    KOV_INLINE NodeLanes digest() const {
        NodeLanes chain;
        blake2s_start(chain.words);
        for (size_t i = 1; i < BLOCKS; ++i)
            blake2s_compress(chain.words, blocks_[i - 1], i * BLAKE2S_BLOCK_BYTES, false);
        blake2s_compress(chain.words, blocks_[BLOCKS - 1], LENGTH, true);
        return chain;
    }

private:
    static constexpr size_t TAG_BYTES = TAG.size();
    static constexpr size_t LENGTH = TAG_BYTES + FIELD_WORDS * WORD_BYTES;
    static constexpr size_t BLOCKS = (LENGTH + BLAKE2S_BLOCK_BYTES - 1) / BLAKE2S_BLOCK_BYTES;
    static constexpr size_t BLOCK_WORDS = BLAKE2S_BLOCK_BYTES / WORD_BYTES;
    static constexpr unsigned SHIFT = TAG_BYTES % WORD_BYTES * 8;
    static_assert(SHIFT != 0);

    KOV_INLINE U32Lanes& word(size_t index) { return blocks_[index / BLOCK_WORDS][index % BLOCK_WORDS]; }

    U32Lanes blocks_[BLOCKS][BLOCK_WORDS] = {};
    size_t next_ = TAG_BYTES / WORD_BYTES;
};

NodeLanes chain_start(const NodeLanes& seed, U32Lanes chain) {
    return TaggedMessage<WOTS_START_TAG, NODE_WORDS + 1>().add(seed).add(chain).digest();
}

NodeLanes chain_step(const NodeLanes& value, U32Lanes place, U32Lanes chain, const NodeLanes& pk_seed) {
    return TaggedMessage<WOTS_STEP_TAG, 2 * NODE_WORDS + 2>().add(value).add(place).add(chain).add(pk_seed).digest();
}

NodeLanes public_key(const NodeLanes& seed, const NodeLanes& pk_seed) {
    TaggedMessage<WOTS_PUBLIC_KEY_TAG, WOTS_CHAINS * NODE_WORDS> ends;
    for (uint32_t chain = 0; chain < WOTS_CHAINS; ++chain) {
        NodeLanes value = chain_start(seed, U32Lanes{} + chain);
        for (uint32_t place = 0; place < WINTERNITZ_STEPS; ++place) {
            value = chain_step(value, U32Lanes{} + place, U32Lanes{} + chain, pk_seed);
        }
        ends.add(value);
    }
    return ends.digest();
}

void public_keys(const WotsKey* keys, size_t count, HashNode* hashes) {
    for (size_t first = 0; first < count; first += U32_LANES) {
        const size_t used = count - first < U32_LANES ? count - first : U32_LANES;
        NodeLanes seed{};
        NodeLanes pk_seed{};
        for (size_t lane = 0; lane < used; ++lane) {
            seed.set(lane, keys[first + lane].seed.data());
            pk_seed.set(lane, keys[first + lane].pk_seed.data());
        }
        const NodeLanes result = public_key(seed, pk_seed);
        for (size_t lane = 0; lane < used; ++lane) result.get(lane, hashes[first + lane].data());
    }
}

void walk_group(const NodeLanes& pk_seed, ChainWalk* walks, size_t used) {
    NodeLanes value{};
    U32Lanes chain{};
    U32Lanes start{};
    U32Lanes steps{};
    for (size_t lane = 0; lane < used; ++lane) {
        value.set(lane, walks[lane].value.data());
        chain[lane] = walks[lane].chain;
        start[lane] = walks[lane].start;
        steps[lane] = walks[lane].steps;
    }
    for (uint32_t step = 0; step < walks[0].steps; ++step) {
        const NodeLanes next = chain_step(value, start + step, chain, pk_seed);
        for (size_t i = 0; i < NODE_WORDS; ++i) value.words[i] = steps > step ? next.words[i] : value.words[i];
    }
    for (size_t lane = 0; lane < used; ++lane) value.get(lane, walks[lane].value.data());
}

void walk_chains(const HashNode& pk_seed, ChainWalk* walks, size_t count) {
    NodeLanes seed_lanes{};
    for (size_t lane = 0; lane < U32_LANES; ++lane) seed_lanes.set(lane, pk_seed.data());
    for (size_t first = 0; first < count; first += U32_LANES) {
        walk_group(seed_lanes, walks + first, count - first < U32_LANES ? count - first : U32_LANES);
    }
}

}  // namespace

const WotsKernels WOTS_KERNELS = {public_keys, walk_chains};

}  // namespace kov::crypto::KOV_ISA
