#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "base/result.h"
#include "crypto/merkle.h"
#include "node/consensus/hashed_block.h"
#include "node/consensus/sealer_set.h"
#include "types/pace.h"
#include "types/schedules.h"

/// The one gate for every block, whether mined here, received, replayed or tried as part of a fork. It touches no file,
/// socket or clock and changes nothing.
namespace kov::node {

/// The largest block, as compact JSON, that still fits a peer message.
inline constexpr std::size_t MAX_BLOCK_JSON_BYTES = 7'500'000;

/// A spend may be proved against the note root of any of this many latest blocks.
inline constexpr std::size_t RECENT_ROOTS_WINDOW = 100;

/// The id that the test network's first block must have. All zero leaves it open.
inline constexpr types::BlockId TESTNET_GENESIS_PIN{};

using NullifierSet = std::set<types::Nullifier>;

/// The chain up to a block's parent. It borrows all that it refers to; ChainView::context() makes one.
struct ChainContext {
    /// Null for a chain's first block.
    const HashedBlock* parent = nullptr;
    const NullifierSet& spent_nullifiers;
    const crypto::NoteTree& note_tree;
    const SealerSet& sealers;
    /// The difficulty that a mined block must meet.
    std::uint32_t work_bits = types::MIN_WORK_BITS;
    /// The time of the chain's first block. None stands for the time of the block being judged.
    std::optional<std::uint64_t> chain_origin{};
    /// How many mined blocks the chain holds.
    std::uint64_t mint_index = 0;
    std::span<const types::NoteRoot> recent_roots{};
};

/// What the node, not the chain, demands of a block. The defaults are those of a new lab folder.
struct AdmissionRules {
    /// Every check, under the schedules in force.
    static AdmissionRules for_new_blocks(types::ChainNet net, const types::TrafficLive& caps,
                                         const types::MediaRates& rates);
    /// For blocks that this node has admitted before. Since then the caps may have been cut, the fees changed and the
    /// bodies shredded, and none of that may turn the node against its own chain.
    static AdmissionRules for_stored_blocks(types::ChainNet net);

    types::ChainNet net = types::ChainNet::Lab;
    /// All zero is no pin.
    types::BlockId genesis_pin{};
    /// A cap of zero stands for the launch cap.
    std::uint32_t spend_cap = 0;
    std::uint32_t text_cap = 0;
    std::uint32_t pack_cap = 0;
    /// None leaves the texts unjudged.
    std::optional<types::MediaRates> media_rates = types::MediaRates{};
};

/// The `day_index` of a block made at `time`: whole days since the chain's first block, held at the largest index.
std::uint16_t chain_day(std::uint64_t chain_origin, std::uint64_t time);

/// Decides whether `block` may follow `chain`, and gives the note commitments that it adds, in the order in which they
/// enter the note tree. `now` is the local clock in Unix seconds. The spend proofs come last and run on all cores.
///
/// That the block's height follows its parent's is for the caller to check.
Result<std::vector<types::NoteCommitment>> admit_block(const HashedBlock& block, const ChainContext& chain,
                                                       const AdmissionRules& rules, std::uint64_t now);

/// What can be checked of a block whose chain is not known: its size and its seal's signature.
Result<void> check_side_block(const HashedBlock& block);

}  // namespace kov::node
