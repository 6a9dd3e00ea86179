#include "crypto/xmss.h"

#include <algorithm>
#include <utility>

#include "crypto/xmss_subtree.h"
#include "platform/random.h"

namespace kov::crypto {
namespace {

SubtreeId subtree_of(uint64_t index, uint32_t layer) {
    return {layer, index >> ((layer + 1) * XMSS_TREE_HEIGHT)};
}

uint32_t leaf_of(uint64_t index, uint32_t layer) {
    return (index >> (layer * XMSS_TREE_HEIGHT)) % XMSS_SUBTREE_LEAVES;
}

HashNode climb(SubtreeId subtree, uint32_t position, HashNode node, std::span<const HashNode> auth) {
    for (uint32_t level = 0; level < XMSS_TREE_HEIGHT; ++level, position /= 2) {
        node = position % 2 == 0 ? xmss_node_hash(subtree, level, position / 2, node, auth[level])
                                 : xmss_node_hash(subtree, level, position / 2, auth[level], node);
    }
    return node;
}

}  // namespace

std::string_view xmss_error_message(XmssError error) {
    switch (error) {
        case XmssError::BadLength: return "bad length";
        case XmssError::Exhausted: return "exhausted";
        case XmssError::BadPath: return "bad path";
        case XmssError::VerifyFailed: return "verify failed";
    }
    panic("unknown XMSS error");
}

XmssKey::XmssKey(const XmssSeed& seed, uint64_t next_index) : seed_(seed), next_index_(next_index) {}

XmssKey::XmssKey(XmssKey&& other) noexcept
    : seed_(other.seed_), next_index_(std::exchange(other.next_index_, XMSS_INDEX_LIMIT)) {}

XmssKey& XmssKey::operator=(XmssKey&& other) noexcept {
    seed_ = other.seed_;
    next_index_ = std::exchange(other.next_index_, XMSS_INDEX_LIMIT);
    return *this;
}

void XmssKey::raise_index(uint64_t index) {
    next_index_ = std::max(next_index_, index);
}

XmssKey new_random_xmss_key() {
    return XmssKey(platform::random_secret<XmssSeed::size()>());
}

XmssRoot xmss_public_root(const XmssKey& key) {
    return xmss_subtree(key.seed(), {XMSS_LAYERS - 1, 0})->root();
}

Result<XmssSignature, XmssError> xmss_sign(XmssKey& key, ByteView message) {
    const uint64_t index = key.next_index();
    if (index >= XMSS_INDEX_LIMIT) return std::unexpected(XmssError::Exhausted);
    // First of all, so that even a signature that is never finished uses up its index.
    key.raise_index(index + 1);

    XmssSignature signature{index, {}};
    HashNode root;
    for (uint32_t layer = 0; layer < XMSS_LAYERS; ++layer) {
        const SubtreeId id = subtree_of(index, layer);
        const uint32_t leaf = leaf_of(index, layer);
        const auto subtree = xmss_subtree(key.seed(), id);
        signature.layers.push_back(
            {wots_sign(xmss_leaf_wots_key(key.seed(), id, leaf), message), subtree->auth_path(leaf)});
        root = subtree->root();
        message = root;
    }
    return signature;
}

Result<void, XmssError> xmss_verify(const XmssRoot& root, ByteView message, const XmssSignature& signature) {
    if (signature.layers.size() != XMSS_LAYERS || signature.index >= XMSS_INDEX_LIMIT) {
        return std::unexpected(XmssError::BadPath);
    }
    HashNode node;
    for (uint32_t layer = 0; layer < XMSS_LAYERS; ++layer) {
        const auto& [wots, auth] = signature.layers[layer];
        if (auth.size() != XMSS_TREE_HEIGHT) return std::unexpected(XmssError::BadPath);
        const auto leaf = wots_public_key_from_signature(message, wots);
        if (!leaf) return std::unexpected(XmssError::BadLength);
        node = climb(subtree_of(signature.index, layer), leaf_of(signature.index, layer), *leaf, auth);
        message = node;
    }
    if (node != root) return std::unexpected(XmssError::VerifyFailed);
    return {};
}

}  // namespace kov::crypto
