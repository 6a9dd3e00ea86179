#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"
#include "crypto/wots.h"

/// XMSS^MT, the stateful hash-based signature: four layers of Merkle trees of height ten over WOTS+ keys.
namespace kov::crypto {

constexpr uint32_t XMSS_LAYERS = 4;
constexpr uint32_t XMSS_TREE_HEIGHT = 10;
constexpr uint64_t XMSS_INDEX_LIMIT = uint64_t{1} << (XMSS_LAYERS * XMSS_TREE_HEIGHT);

using XmssSeed = Secret<32>;

/// The whole public key.
using XmssRoot = HashNode;

struct XmssLayerSig {
    WotsSignature wots;
    /// The siblings on the way from the leaf to the root.
    std::vector<HashNode> auth;

    bool operator==(const XmssLayerSig&) const = default;
};

/// As it travels, bottom layer first. `xmss_verify` checks every length.
struct XmssSignature {
    uint64_t index = 0;
    std::vector<XmssLayerSig> layers;

    bool operator==(const XmssSignature&) const = default;
};

enum class XmssError { BadLength, Exhausted, BadPath, VerifyFailed };

std::string_view xmss_error_message(XmssError error);

/// A signing key: a seed and the index of its next signature.
///
/// An index that signs twice lets others forge. So a key cannot be copied, a key that was moved from is exhausted, and
/// the index never goes back. Whoever stores a key must store the new index before a signature leaves the process.
///
/// Making a key costs nothing. Subtrees are built on first use, on all cores, and kept for the whole process, where
/// all keys of one seed share them.
class XmssKey {
public:
    explicit XmssKey(const XmssSeed& seed, uint64_t next_index = 0);
    XmssKey(XmssKey&& other) noexcept;
    XmssKey& operator=(XmssKey&& other) noexcept;

    const XmssSeed& seed() const { return seed_; }
    uint64_t next_index() const { return next_index_; }

    /// Gives up every index below `index`. Does nothing when the key is already past it.
    void raise_index(uint64_t index);

private:
    XmssSeed seed_;
    uint64_t next_index_;
};

XmssKey new_random_xmss_key();

/// Any number of threads may ask at once.
XmssRoot xmss_public_root(const XmssKey& key);

/// Uses up one index, or fails with `Exhausted`.
Result<XmssSignature, XmssError> xmss_sign(XmssKey& key, ByteView message);

Result<void, XmssError> xmss_verify(const XmssRoot& root, ByteView message, const XmssSignature& signature);

}  // namespace kov::crypto
