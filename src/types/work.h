#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "types/ids.h"

namespace kov::types {

/// All that a work hash covers besides the nonce.
struct WorkInput {
    BlockId parent;
    uint64_t height = 0;
    /// The note-tree root that the block builds on, not the one it leaves.
    NoteRoot state_root;
    /// The block's `work_commit`.
    Digest payout_id{};
    /// compute_tx_root() of the block's spends alone. Version 3 does not cover it.
    Digest tx_root{};
    /// Only version 5 covers it.
    uint64_t time = 0;
};

Digest miner_work_hash_v3(const WorkInput& input, uint64_t nonce);
Digest miner_work_hash_v4(const WorkInput& input, uint64_t nonce);
/// The version that miners make.
Digest miner_work_hash_v5(const WorkInput& input, uint64_t nonce);

/// What version 5 hashes ahead of the little-endian nonce, for a search that tries many nonces at once.
Bytes miner_work_prefix_v5(const WorkInput& input);

/// Whether `claimed` is the work hash in any version; version 3 counts only for a block without spends. Whether it
/// meets the difficulty is the caller's question.
bool check_work_commit(const WorkInput& input, uint64_t nonce, ByteView claimed);

/// 0 to 256, from the highest bit of the first byte.
uint32_t leading_zero_bits(const Digest& digest);

}  // namespace kov::types
