#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "crypto/slh_dsa.h"
#include "crypto/xmss.h"
#include "types/block.h"

namespace kov::node {

/// Expected hashes behind a block or a branch.
__extension__ using Work = unsigned __int128;

/// Stops at the largest value.
Work add_work(Work a, Work b);

/// Nothing for a text block, else two to the power of the difficulty that the block states.
Work block_work(const types::Block& block);

/// What a seal says about its signer. Nothing in it has been verified.
struct SealSigner {
    crypto::SlhPublicKey slh_pk{};
    types::SovereignId sovereign_id;
    crypto::XmssRoot xmss_root{};
    std::uint8_t alg = 0;
    /// The one-time index that the seal used up. An SLH-DSA seal has none, whatever else it carries.
    std::optional<std::uint64_t> xmss_index;
};

/// None for a seal that does not parse or whose second key has the wrong length.
std::optional<SealSigner> sovereign_id_of_seal(ByteView seal);

/// A block that can no longer change, with all that is costly to derive from it. Any thread may read it.
class HashedBlock {
public:
    explicit HashedBlock(types::Block block);

    const types::Block& block() const { return block_; }
    const types::BlockHeader& header() const { return block_.header; }
    std::uint64_t height() const { return block_.header.height; }
    bool is_mined() const { return types::is_mined(block_); }
    Work work() const { return block_work(block_); }

    const types::BlockId& id() const { return id_; }
    const types::Digest& seal_preimage() const { return seal_preimage_; }
    /// In the order of the transactions.
    std::span<const types::TxId> txids() const { return txids_; }
    const std::optional<SealSigner>& signer() const { return signer_; }
    /// The length of the block as compact JSON.
    std::size_t json_size() const { return json_size_; }

private:
    types::Block block_;
    std::vector<types::TxId> txids_;
    types::Digest seal_preimage_;
    types::BlockId id_;
    std::optional<SealSigner> signer_;
    std::size_t json_size_;
};

/// A process holds each block once, however many chains, pools and threads refer to it.
using SharedBlock = std::shared_ptr<const HashedBlock>;

SharedBlock share_block(types::Block block);
/// Hashes them on all cores.
std::vector<SharedBlock> share_blocks(std::vector<types::Block> blocks);

}  // namespace kov::node
