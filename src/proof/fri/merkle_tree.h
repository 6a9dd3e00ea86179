#pragma once

#include <functional>
#include <span>
#include <vector>

#include "proof/field/matrix.h"
#include "proof/fri/digest.h"

namespace kov::proof {

/// The 2^cap_height nodes of one level near the top of a tree, which are published in place of its root.
using MerkleCap = std::vector<KeccakDigest>;

struct MerkleProof {
    /// From the leaf's level up to the one below the cap.
    std::vector<KeccakDigest> siblings;

    friend bool operator==(const MerkleProof&, const MerkleProof&) = default;
};

/// A Merkle tree whose leaves are the rows of a matrix. It keeps them, because a query reveals a leaf whole.
class KeccakMerkleTree {
public:
    KeccakMerkleTree() = default;

    /// Hashes on all cores. Panics unless the number of rows is a power of two and at least 2^cap_height.
    KeccakMerkleTree(FieldMatrix leaves, std::size_t cap_height);

    /// Leaves that are computed while the tree is built, in blocks of `rows` rows, a power of two: `fill(leaves, block,
    /// task)` for each task below `tasks` together fill a block of the tree's matrix. A block is hashed while the next
    /// is filled, so that its rows are read again while they are still in the shared cache.
    struct LeafBlocks {
        std::size_t rows = 0;
        std::size_t tasks = 0;
        std::function<void(FieldMatrix& leaves, std::size_t block, std::size_t task)> fill;
    };

    /// The tree of the leaves that `blocks` write into `leaves`.
    KeccakMerkleTree(FieldMatrix leaves, std::size_t cap_height, const LeafBlocks& blocks);

    KOV_FIELD_INLINE const FieldMatrix& leaves() const { return leaves_; }
    const MerkleCap& cap() const { return cap_; }

    /// Panics for a leaf that does not exist.
    MerkleProof prove(std::size_t leaf_index) const;

private:
    KeccakDigest* level(std::size_t height) const;
    void build(std::size_t cap_height, const LeafBlocks* blocks);

    FieldMatrix leaves_;
    /// Level after level from the leaves' digests up to the cap.
    WorkMemory digests_;
    MerkleCap cap_;
};

/// The claim that a leaf stands at an index of a tree.
struct MerkleOpening {
    std::span<const Fp> leaf;
    std::size_t leaf_index = 0;
    std::span<const KeccakDigest> siblings;
};

/// This many claims are hashed side by side, so fewer take no less time.
inline constexpr std::size_t MERKLE_LANES = 8;

/// Whether each claim holds for the tree with this cap. A claim whose leaf or path differs in length from the
/// first one's, or whose index lies outside the tree, does not hold.
std::vector<bool> verify_merkle_proofs_to_cap(std::span<const MerkleOpening> openings, const MerkleCap& cap);

/// `verify_merkle_proofs_to_cap` for a caller that checks claims on one tree again and again: it keeps its room for
/// the leaves from one call to the next.
class MerkleClaimChecker {
public:
    std::vector<bool> verify_to_cap(std::span<const MerkleOpening> openings, const MerkleCap& cap);

private:
    FieldMatrix leaves_;
};

}  // namespace kov::proof
