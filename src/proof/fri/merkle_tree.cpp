#include "proof/fri/merkle_tree.h"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <thread>

#include "base/panic.h"
#include "base/parallel.h"
#include "proof/fri/kernels.h"

namespace kov::proof {
namespace {

/// A task hashes up to 2^9 leaves, a page of each column, and then the levels above them that still fill the lanes.
constexpr std::size_t MAX_TASK_BITS = 9;
constexpr std::size_t LANE_BITS = std::countr_zero(MERKLE_LANES);

/// Smaller trees are cut finer, into at least 2^4 tasks of at least 2^6 leaves.
constexpr std::size_t MIN_TASK_BITS = 6;
constexpr std::size_t MIN_TASK_COUNT_BITS = 4;

std::size_t task_bits_for(std::size_t leaf_bits) {
    const std::size_t even_share = leaf_bits - std::min(leaf_bits, MIN_TASK_COUNT_BITS);
    return std::min(leaf_bits, std::clamp(even_share, MIN_TASK_BITS, MAX_TASK_BITS));
}

void digest_leaves(const FieldMatrix& leaves, std::size_t first, std::size_t count, KeccakDigest* digests) {
    if (leaves.columns() > MAX_UNHASHED_LEAF)
        return KOV_FOR_ACTIVE_ISA(KECCAK_KERNELS).hash_rows(leaves, first, count, digests);
    for (std::size_t i = 0; i < count; ++i) digests[i] = keccak25_leaf_digest(leaves.row(first + i));
}

/// Checks up to MERKLE_LANES claims. `leaves` is room for their leaves, and its width is the length that those must
/// have.
std::array<bool, MERKLE_LANES> verify_group(std::span<const MerkleOpening> group, std::size_t levels,
                                            const MerkleCap& cap, FieldMatrix& leaves) {
    std::array<bool, MERKLE_LANES> holds{};
    std::array<std::size_t, MERKLE_LANES> indices{};
    for (std::size_t i = 0; i < group.size(); ++i) {
        holds[i] = group[i].leaf.size() == leaves.columns() && group[i].siblings.size() == levels;
        if (!holds[i]) continue;
        indices[i] = group[i].leaf_index;
        for (std::size_t column = 0; column < leaves.columns(); ++column) leaves.at(column, i) = group[i].leaf[column];
    }

    std::array<KeccakDigest, MERKLE_LANES> nodes;
    std::array<KeccakDigest, 2 * MERKLE_LANES> pairs;
    digest_leaves(leaves, 0, group.size(), nodes.data());
    for (std::size_t height = 0; height < levels; ++height) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (!holds[i]) continue;
            const std::size_t side = indices[i] % 2;
            pairs[2 * i + side] = nodes[i];
            pairs[2 * i + (1 - side)] = group[i].siblings[height];
            indices[i] /= 2;
        }
        KOV_FOR_ACTIVE_ISA(KECCAK_KERNELS).hash_pairs(pairs.data(), nodes.data(), group.size());
    }

    for (std::size_t i = 0; i < group.size(); ++i) {
        holds[i] = holds[i] && indices[i] < cap.size() && nodes[i] == cap[indices[i]];
    }
    return holds;
}

}  // namespace

KeccakMerkleTree::KeccakMerkleTree(FieldMatrix leaves, std::size_t cap_height) : leaves_(std::move(leaves)) {
    build(cap_height, nullptr);
}

KeccakMerkleTree::KeccakMerkleTree(FieldMatrix leaves, std::size_t cap_height, const LeafBlocks& blocks)
    : leaves_(std::move(leaves)) {
    build(cap_height, &blocks);
}

void KeccakMerkleTree::build(std::size_t cap_height, const LeafBlocks* blocks) {
    const std::size_t leaf_count = leaves_.rows();
    const std::size_t leaf_bits = log2_of_power_of_two(leaf_count);
    if (cap_height > leaf_bits)
        panic(fmt::format("cap_height={} should be at most log2(leaves.len())={}", cap_height, leaf_bits));
    const std::size_t block_rows = blocks != nullptr ? blocks->rows : leaf_count;
    if (block_rows == 0 || leaf_count % block_rows != 0) panic("the leaves' blocks do not tile the tree");
    digests_ = WorkMemory(2 * leaf_count * sizeof(KeccakDigest));

    const auto hash_above = [&](std::size_t height, std::size_t first_leaf, std::size_t leaves_covered) {
        KOV_FOR_ACTIVE_ISA(KECCAK_KERNELS)
            .hash_pairs(level(height) + (first_leaf >> height), level(height + 1) + (first_leaf >> (height + 1)),
                        leaves_covered >> (height + 1));
    };
    const std::size_t cap_level = leaf_bits - cap_height;
    const std::size_t task_bits = std::min(task_bits_for(leaf_bits), log2_of_power_of_two(block_rows));
    const std::size_t task_leaves = std::size_t{1} << task_bits;
    const std::size_t task_levels = std::min(cap_level, task_bits - std::min(task_bits, LANE_BITS));
    const auto hash_task = [&](std::size_t first) {
        digest_leaves(leaves_, first, task_leaves, level(0) + first);
        for (std::size_t height = 0; height < task_levels; ++height) hash_above(height, first, task_leaves);
    };

    // The loop's indexes run: the fills of block 0, then for each later block its fills followed by the hashes of
    // the block before it, then the hashes of the last block. Indexes start in rising order, so when a hash starts,
    // every fill of its block has started, and has mostly ended while the next block's fills ran. The last hash of a
    // block to end takes the block up to its root, or to the cap.
    const std::size_t block_count = leaf_count / block_rows;
    const std::size_t block_levels = std::min(cap_level, log2_of_power_of_two(block_rows));
    const std::size_t fills = blocks != nullptr ? blocks->tasks : 0;
    const std::size_t hashes = block_rows / task_leaves;
    std::vector<std::atomic<std::size_t>> filled(block_count);
    std::vector<std::atomic<std::size_t>> hashed(block_count);
    std::atomic<bool> failed = false;
    parallel_for(block_count * (fills + hashes), [&](std::size_t index) {
        std::size_t segment = 0;
        std::size_t offset = index;
        if (index >= fills) {
            segment = (index - fills) / (fills + hashes) + 1;
            offset = (index - fills) % (fills + hashes);
        }
        if (segment < block_count && offset < fills) {
            try {
                blocks->fill(leaves_, segment, offset);
            } catch (...) {
                failed = true;
                throw;
            }
            filled[segment].fetch_add(1, std::memory_order_release);
            return;
        }
        const std::size_t block = segment - 1;
        while (filled[block].load(std::memory_order_acquire) < fills) {
            // The loop gives up when a fill fails, and the caller gets that fill's exception.
            if (failed) return;
            std::this_thread::yield();
        }
        const std::size_t first = block * block_rows;
        hash_task(first + (segment < block_count ? offset - fills : offset) * task_leaves);
        if (hashed[block].fetch_add(1, std::memory_order_acq_rel) + 1 < hashes) return;
        for (std::size_t height = task_levels; height < block_levels; ++height) hash_above(height, first, block_rows);
    });
    for (std::size_t height = block_levels; height < cap_level; ++height) hash_above(height, 0, leaf_count);
    cap_.assign(level(cap_level), level(cap_level) + (leaf_count >> cap_level));
}

KeccakDigest* KeccakMerkleTree::level(std::size_t height) const {
    return digests_.as<KeccakDigest>() + 2 * (leaves_.rows() - (leaves_.rows() >> height));
}

MerkleProof KeccakMerkleTree::prove(std::size_t leaf_index) const {
    if (leaf_index >= leaves_.rows())
        panic(fmt::format("a tree of {} leaves has no leaf {}", leaves_.rows(), leaf_index));
    MerkleProof proof;
    for (std::size_t height = 0; (leaves_.rows() >> height) > cap_.size(); ++height) {
        proof.siblings.push_back(level(height)[(leaf_index >> height) ^ 1]);
    }
    return proof;
}

std::vector<bool> verify_merkle_proofs_to_cap(std::span<const MerkleOpening> openings, const MerkleCap& cap) {
    return MerkleClaimChecker().verify_to_cap(openings, cap);
}

std::vector<bool> MerkleClaimChecker::verify_to_cap(std::span<const MerkleOpening> openings, const MerkleCap& cap) {
    if (openings.empty()) return {};
    const std::size_t width = openings.front().leaf.size();
    if (leaves_.rows() != MERKLE_LANES || leaves_.columns() != width) leaves_ = FieldMatrix(width, MERKLE_LANES);
    std::vector<bool> holds;
    for (std::size_t first = 0; first < openings.size(); first += MERKLE_LANES) {
        const std::size_t count = std::min(MERKLE_LANES, openings.size() - first);
        const auto verdicts =
            verify_group(openings.subspan(first, count), openings.front().siblings.size(), cap, leaves_);
        holds.insert(holds.end(), verdicts.begin(), verdicts.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return holds;
}

}  // namespace kov::proof
