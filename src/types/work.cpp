#include "types/work.h"

#include <bit>

#include "hash/blake2s.h"

namespace kov::types {
namespace {

/// The start that all versions share.
Bytes work_prefix(std::string_view tag, const WorkInput& input) {
    return concat(bytes_of(tag), input.parent, le_bytes(input.height), input.state_root, input.payout_id);
}

Digest hash_with_nonce(ByteView prefix, uint64_t nonce) {
    return hash::Blake2s().update(prefix).le<uint64_t>(nonce).finish();
}

}  // namespace

Bytes miner_work_prefix_v5(const WorkInput& input) {
    return concat(work_prefix("kov.miner.work.v5", input), input.tx_root, le_bytes(input.time));
}

Digest miner_work_hash_v3(const WorkInput& input, uint64_t nonce) {
    return hash_with_nonce(work_prefix("kov.miner.work.v3", input), nonce);
}

Digest miner_work_hash_v4(const WorkInput& input, uint64_t nonce) {
    return hash_with_nonce(concat(work_prefix("kov.miner.work.v4", input), input.tx_root), nonce);
}

Digest miner_work_hash_v5(const WorkInput& input, uint64_t nonce) {
    return hash_with_nonce(miner_work_prefix_v5(input), nonce);
}

bool check_work_commit(const WorkInput& input, uint64_t nonce, ByteView claimed) {
    return bytes_equal(claimed, miner_work_hash_v5(input, nonce)) ||
           bytes_equal(claimed, miner_work_hash_v4(input, nonce)) ||
           (all_zero(input.tx_root) && bytes_equal(claimed, miner_work_hash_v3(input, nonce)));
}

uint32_t leading_zero_bits(const Digest& digest) {
    uint32_t bits = 0;
    for (const uint8_t byte : digest) {
        bits += static_cast<uint32_t>(std::countl_zero(byte));
        if (byte != 0) break;
    }
    return bits;
}

}  // namespace kov::types
