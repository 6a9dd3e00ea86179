#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "node/consensus/hashed_block.h"

namespace kov::node {

inline constexpr std::size_t MAX_SEALERS = 16'384;
/// Holds for a block's additions and, separately, for its removals.
inline constexpr std::size_t MAX_SEALER_CHANGES_PER_BLOCK = 32;

struct LiveSealer {
    std::string payout_addr;
    crypto::SlhPublicKey slh_pk{};
    types::SovereignId sovereign_id;
    /// All zero until an addition names a payout, as for the sealer of a chain's first block.
    types::OwnerTag payout_owner{};
    crypto::XmssRoot xmss_root{};

    bool has_payout() const;
    bool operator==(const LiveSealer&) const = default;
};

/// Who may stamp the next block. No file holds it: the first stamper of a chain is its first member, and the blocks of
/// members add and remove the others.
class SealerSet {
public:
    /// Takes in the chain's next block, and tells whether that changed anything. It verifies nothing and passes over
    /// what it cannot use, so the block must have been admitted.
    bool apply(const HashedBlock& block);

    /// In order of joining.
    std::span<const LiveSealer> live() const { return live_; }
    bool empty() const { return live_.empty(); }
    bool contains(const types::SovereignId& id) const { return find(id) != nullptr; }
    /// Null when there is none. The pointers hold until the set changes.
    const LiveSealer* find(const types::SovereignId& id) const;
    const LiveSealer* find_by_slh_key(ByteView slh_pk) const;

    /// The sealers that have stamped with SLH-DSA. Their XMSS^MT key is taken as lost and never counts again.
    const types::SovereignIdSet& slh_sealer_ids() const { return slh_sealer_ids_; }

    bool operator==(const SealerSet&) const = default;

private:
    void add(const types::SealerAdd& addition);

    std::vector<LiveSealer> live_;
    types::SovereignIdSet slh_sealer_ids_;
};

/// The id of the offering sealer, once its seals verify and its payout address belongs to the owner that they cover.
Result<types::SovereignId> check_sealer_offer(const types::SealerAdd& offer);

/// The id of the block's signer, whether or not that one may stamp.
Result<types::SovereignId> check_block_seal(const HashedBlock& block, const types::SovereignIdSet& retired);

/// Checks the block's seal, that its signer may stamp, and the additions and removals that it carries.
Result<void> check_sealer_changes(const HashedBlock& block, const SealerSet& sealers);

}  // namespace kov::node
