#include "crypto/xmss_subtree.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "base/parallel.h"
#include "crypto/constant_time.h"
#include "hash/blake2s.h"

namespace kov::crypto {
namespace {

/// As many as the widest hash lanes hold.
constexpr uint32_t LEAVES_PER_TASK = 16;
constexpr size_t SUBTREE_CACHE_LIMIT = 48;

hash::Blake2s hash_of_subtree(std::string_view tag, const XmssSeed& seed, SubtreeId subtree) {
    return hash::Blake2s(tag).update(seed).le<uint32_t>(subtree.layer).le<uint64_t>(subtree.tree);
}

class SubtreeCache {
public:
    using Subtree = std::shared_ptr<const XmssSubtree>;

    Subtree find(const Bytes32& name) {
        const std::lock_guard lock(mutex_);
        const auto entry = std::ranges::find(entries_, name, &Entry::name);
        if (entry == entries_.end()) return nullptr;
        std::rotate(entry, entry + 1, entries_.end());
        return entries_.back().subtree;
    }

    void insert(const Bytes32& name, Subtree subtree) {
        const std::lock_guard lock(mutex_);
        if (entries_.size() == SUBTREE_CACHE_LIMIT) entries_.erase(entries_.begin());
        entries_.push_back({name, std::move(subtree)});
    }

private:
    struct Entry {
        Bytes32 name;
        Subtree subtree;
    };

    std::mutex mutex_;
    /// The one used last is at the back.
    std::vector<Entry> entries_;
};

}  // namespace

WotsKey xmss_leaf_wots_key(const XmssSeed& seed, SubtreeId subtree, uint32_t leaf) {
    return {hash_of_subtree("kov.xmssmt.leaf.v2", seed, subtree).le<uint32_t>(leaf).finish_secret(),
            hash_of_subtree("kov.xmssmt.pkseed.v2", seed, subtree).le<uint32_t>(leaf).finish()};
}

HashNode xmss_node_hash(SubtreeId subtree, uint32_t level, uint64_t position, const HashNode& left,
                        const HashNode& right) {
    return hash::Blake2s("KOV-XMSSMT/v2/node")
        .le<uint32_t>(subtree.layer)
        .le<uint64_t>(subtree.tree)
        .le<uint32_t>(level)
        .le<uint64_t>(position)
        .update(left)
        .update(right)
        .finish();
}

XmssSubtree::XmssSubtree(const XmssSeed& seed, SubtreeId id) {
    parallel_for(XMSS_SUBTREE_LEAVES / LEAVES_PER_TASK, [&](size_t task) {
        const auto first = static_cast<uint32_t>(task * LEAVES_PER_TASK);
        std::array<WotsKey, LEAVES_PER_TASK> keys;
        for (uint32_t i = 0; i < LEAVES_PER_TASK; ++i) keys[i] = xmss_leaf_wots_key(seed, id, first + i);
        wots_public_keys(keys, std::span(nodes_).subspan(XMSS_SUBTREE_LEAVES + first, LEAVES_PER_TASK));
    });
    for (uint32_t level = 0; level < XMSS_TREE_HEIGHT; ++level) {
        const size_t parents = XMSS_SUBTREE_LEAVES >> (level + 1);
        for (size_t node = parents; node < 2 * parents; ++node) {
            nodes_[node] = xmss_node_hash(id, level, node - parents, nodes_[2 * node], nodes_[2 * node + 1]);
        }
    }
    // Any verifier can work out these nodes from signatures.
    declare_public(&nodes_, sizeof nodes_);
}

std::vector<HashNode> XmssSubtree::auth_path(uint32_t leaf) const {
    std::vector<HashNode> path;
    for (size_t node = XMSS_SUBTREE_LEAVES + leaf; node > 1; node /= 2) path.push_back(nodes_[node ^ 1]);
    return path;
}

std::shared_ptr<const XmssSubtree> xmss_subtree(const XmssSeed& seed, SubtreeId id) {
    static SubtreeCache cache;
    // A hash stands for the seed, so that the cache keeps no secret alive after its key is gone.
    const Bytes32 name = made_public(hash_of_subtree("kov.xmssmt.cache.v1", seed, id).finish());
    if (auto cached = cache.find(name)) return cached;

    // No lock is held meanwhile: two threads may build the same subtree, but none waits for another's key.
    auto built = std::make_shared<const XmssSubtree>(seed, id);
    cache.insert(name, built);
    return built;
}

}  // namespace kov::crypto
