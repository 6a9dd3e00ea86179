#pragma once

#include <cstdint>
#include <optional>

#include "types/block.h"

/// The blocks that the lab puts before the contract. They come unsealed, so that a case can spoil one first.
namespace kov::node {

/// The lab's mined blocks meet this difficulty, which takes some 256 hashes.
inline constexpr std::uint32_t LAB_WORK_BITS = 8;

/// Written out and not taken from the schedule, so that the lab notices when the schedule changes.
inline constexpr std::uint64_t LAB_OPENING_MINT = 500'000'000;

/// An empty text block of height 1.
types::Block lab_genesis_block();

/// An empty text block a minute after `parent`, which must be sealed and must have added no note.
types::Block lab_child_block(const types::Block& parent);

/// It has the mark of a three-lock ciphertext, and nothing to open behind it.
types::EncryptedNote lab_note();

/// It has the shape of a spend, but no proof.
types::Tx lab_spend_tx(types::Mode mode, std::uint16_t day);

/// Gives an empty block the opening mint, then `spend`, and the work and the roots for both.
types::Block lab_mined_block(types::Block block, const types::EncryptedNote& note = lab_note(),
                             const std::optional<types::Tx>& spend = std::nullopt);

/// Changes what a lab_mined_block() pays. Its work and its note root stay as they were.
void set_mint_value(types::Block& block, std::uint64_t value);

}  // namespace kov::node
