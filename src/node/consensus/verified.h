#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "node/consensus/hashed_block.h"

/// The costly checks: seals and spend proofs. Their verdict depends on their input alone, so the process remembers the
/// inputs that passed and verifies none of them again, however often it reopens a folder. Any thread may call these.
namespace kov::node {

/// The id of the signer. One in `retired` can sign with its SLH-DSA key only.
Result<types::SovereignId> verify_seal(const types::Digest& digest, ByteView seal,
                                       const types::SovereignIdSet& retired);
Result<types::SovereignId> verify_block_seal(const HashedBlock& block, const types::SovereignIdSet& retired);

/// types::verify_sealer_offer(), remembered.
Result<types::SovereignId> verify_offer_seals(const types::SealerAdd& offer);

/// The share of a note that a spend may move in a day under this mode, in basis points.
std::uint64_t envelope_rate(types::Mode mode);

/// A proof speaks of one input and two outputs, so a spend has exactly these.
Result<void> check_spend_shape(const types::Tx& spend);

/// Verifies that the proof binds the spend's nullifier, anchor and two outputs to this day and rate.
Result<void> check_tx_spend_proof(const types::Tx& spend, std::uint16_t day_index, std::uint64_t rate);
/// The same, for a caller that has the transaction's id.
Result<void> check_tx_spend_proof(const types::Tx& spend, const types::TxId& txid, std::uint16_t day_index,
                                  std::uint64_t rate);

/// Verifies the seals and proofs of consecutive blocks on all cores, so that admitting them one by one finds that work
/// done. It judges nothing and stops early at a fault, which admission then meets in its proper order.
void preverify_blocks(std::span<const SharedBlock> blocks);

}  // namespace kov::node
