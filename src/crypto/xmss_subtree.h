#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "crypto/xmss.h"

namespace kov::crypto {

constexpr uint32_t XMSS_SUBTREE_LEAVES = 1U << XMSS_TREE_HEIGHT;

/// Which of a key's subtrees. Layer 0 signs messages; the top layer has only tree 0.
struct SubtreeId {
    uint32_t layer = 0;
    uint64_t tree = 0;
};

WotsKey xmss_leaf_wots_key(const XmssSeed& seed, SubtreeId subtree, uint32_t leaf);

/// The parent of two nodes of `level`, the leaves being level 0. `position` counts along the parent's level.
HashNode xmss_node_hash(SubtreeId subtree, uint32_t level, uint64_t position, const HashNode& left,
                        const HashNode& right);

/// Every node of one subtree. It holds nothing secret.
class XmssSubtree {
public:
    /// Costs 1.1 million hashes, spread over all cores.
    XmssSubtree(const XmssSeed& seed, SubtreeId id);

    const HashNode& root() const { return nodes_[1]; }
    std::vector<HashNode> auth_path(uint32_t leaf) const;

private:
    /// The children of node i are 2i and 2i + 1, so the leaves are the second half.
    std::array<HashNode, size_t{2} * XMSS_SUBTREE_LEAVES> nodes_{};
};

/// The subtree from the process's cache of those last used, or newly built. Any thread may ask.
std::shared_ptr<const XmssSubtree> xmss_subtree(const XmssSeed& seed, SubtreeId id);

}  // namespace kov::crypto
