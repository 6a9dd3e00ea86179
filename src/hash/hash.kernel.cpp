#include "base/secret.h"
#include "hash/blake2s_lanes.h"
#include "hash/hash_kernels.h"
#include "hash/keccak_lanes.h"

namespace kov::hash::KOV_ISA {
namespace {

constexpr size_t smaller(size_t a, size_t b) {
    return a < b ? a : b;
}

/// The messages of a batch that share one set of lanes. Lanes beyond the batch repeat its last message.
template <class Lanes>
class LaneGroup {
public:
    static constexpr size_t WIDTH = VECTOR_BYTES / LANE_BYTES<Lanes>;

    LaneGroup(const MessageBatch& batch, size_t first)
        : batch_(batch), first_(first), used_(smaller(WIDTH, batch.count - first)) {}

    /// Reads VECTOR_BYTES of each message into WIDTH words. Past its end a message reads as zeros.
    KOV_INLINE void read(size_t offset, Lanes* words) const {
        if (offset + VECTOR_BYTES <= batch_.length) {
#pragma GCC unroll 16
            for (size_t lane = 0; lane < WIDTH; ++lane) words[lane] = load<Lanes>(message(lane) + offset);
        } else {
            for (size_t lane = 0; lane < WIDTH; ++lane) {
                words[lane] = Lanes{};
                if (offset < batch_.length) memcpy(&words[lane], message(lane) + offset, batch_.length - offset);
            }
        }
        transpose(words);
    }

    /// Writes the first `size` bytes of the words to each output, from the offset on.
    void write(size_t offset, const Lanes* words, size_t size) const {
        for (size_t done = 0; done < size; done += VECTOR_BYTES, words += WIDTH) {
            const size_t step = smaller(VECTOR_BYTES, size - done);
            Lanes rows[WIDTH] = {};
            for (size_t i = 0; i * LANE_BYTES<Lanes> < step; ++i) rows[i] = words[i];
            transpose(rows);
            for (size_t lane = 0; lane < used_; ++lane) {
                memcpy(batch_.outputs + (first_ + lane) * batch_.output_length + offset + done, &rows[lane], step);
            }
        }
    }

private:
    const uint8_t* message(size_t lane) const {
        return batch_.messages + (first_ + smaller(lane, used_ - 1)) * batch_.length;
    }

    const MessageBatch& batch_;
    size_t first_;
    size_t used_;
};

void blake2s_block(uint32_t* chain, const uint8_t* block, uint64_t length, bool last) {
    uint32_t words[16];
    memcpy(words, block, sizeof words);
    blake2s_compress(*reinterpret_cast<uint32_t(*)[8]>(chain), words, length, last);
}

void blake2s_many(const MessageBatch& batch) {
    constexpr size_t BLOCK_BYTES = 64;
    for (size_t first = 0; first < batch.count; first += U32_LANES) {
        const LaneGroup<U32Lanes> group(batch, first);
        U32Lanes chain[8];
        blake2s_start(chain);
        size_t offset = 0;
        do {
            U32Lanes block[16];
            for (size_t i = 0; i < 16; i += U32_LANES) group.read(offset + i * sizeof(uint32_t), block + i);
            offset += BLOCK_BYTES;
            blake2s_compress(chain, block, smaller(offset, batch.length), offset >= batch.length);
        } while (offset < batch.length);
        group.write(0, chain, batch.output_length);
    }
}

void keccak_permute(uint64_t* state) {
    keccak_f(*reinterpret_cast<uint64_t(*)[25]>(state));
}

void absorb_block(U64Lanes (&state)[25], const LaneGroup<U64Lanes>& group, size_t offset, size_t rate) {
    const size_t words = rate / sizeof(uint64_t);
    for (size_t first = 0; first < words; first += U64_LANES) {
        U64Lanes read[U64_LANES];
        group.read(offset + first * sizeof(uint64_t), read);
#pragma GCC unroll 8
        for (size_t i = 0; i < U64_LANES; ++i) {
            if (first + i < words) state[first + i] ^= read[i];
        }
    }
}

void sponge_many(const MessageBatch& batch, size_t rate, uint8_t padding) {
    const size_t tail = batch.length % rate;
    U64Lanes state[25];
    for (size_t first = 0; first < batch.count; first += U64_LANES) {
        const LaneGroup<U64Lanes> group(batch, first);
        for (U64Lanes& word : state) word = U64Lanes{};
        for (size_t offset = 0; offset < batch.length - tail; offset += rate) {
            absorb_block(state, group, offset, rate);
            keccak_f(state);
        }
        absorb_block(state, group, batch.length - tail, rate);
        state[tail / 8] ^= uint64_t{padding} << tail % 8 * 8;
        state[rate / 8 - 1] ^= uint64_t{1} << 63;
        for (size_t offset = 0; offset < batch.output_length; offset += rate) {
            keccak_f(state);
            group.write(offset, state, smaller(rate, batch.output_length - offset));
        }
    }
    wipe_memory(state, sizeof state);
}

}  // namespace

const HashKernels HASH_KERNELS = {blake2s_block, blake2s_many, keccak_permute, sponge_many};

}  // namespace kov::hash::KOV_ISA
