#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/slh_dsa/hashes.h"

/// The two kinds of tree in SLH-DSA-SHAKE-192s: the XMSS trees of the hypertree (FIPS 205, sections 5 and 6) and the
/// FORS trees under it (section 8). The signature structs have the standard's byte layout.
namespace kov::crypto::slh {

constexpr uint32_t LAYERS = 7;
constexpr uint32_t XMSS_HEIGHT = 9;
constexpr uint32_t CHAINS = 2 * NODE_BYTES + 3;
constexpr uint32_t FORS_TREES = 17;
constexpr uint32_t FORS_HEIGHT = 14;

/// Views of the two seeds that every secret value follows from.
struct Seeds {
    const Node& sk_seed;
    const Node& pk_seed;
};

/// One leaf of one XMSS tree.
struct Position {
    uint32_t layer = 0;
    uint64_t tree = 0;
    uint32_t leaf = 0;
};

struct XmssTreeSignature {
    std::array<Node, CHAINS> chains;
    std::array<Node, XMSS_HEIGHT> path;
};

struct ForsTreeSignature {
    Node secret;
    std::array<Node, FORS_HEIGHT> path;
};

using ForsSignature = std::array<ForsTreeSignature, FORS_TREES>;

/// The leaf that a digest opens in each FORS tree.
using ForsIndices = std::array<uint32_t, FORS_TREES>;

Node xmss_tree_root(const Seeds& seeds, uint32_t layer, uint64_t tree);
XmssTreeSignature xmss_tree_sign(const Seeds& seeds, const Position& position, const Node& message);
Node xmss_tree_root_from_signature(const Node& pk_seed, const Position& position, const Node& message,
                                   const XmssTreeSignature& signature);

ForsSignature fors_sign(const Seeds& seeds, const Position& position, const ForsIndices& indices);
Node fors_public_key_from_signature(const Node& pk_seed, const Position& position, const ForsIndices& indices,
                                    const ForsSignature& signature);

}  // namespace kov::crypto::slh
