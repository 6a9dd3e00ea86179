#pragma once

// The hashes that bind a note. The spend circuit recomputes them, so they are Poseidon hashes, and a result is four
// canonical field elements as little-endian words.

#include <cstdint>

#include "base/id.h"

namespace kov::crypto {

/// Stands for a note on the chain without showing anything of it.
using NoteCommitment = Id<struct NoteCommitmentTag>;

/// Published when a note is spent. A note has exactly one, and only its owner can compute it.
using Nullifier = Id<struct NullifierTag>;

/// A root of the tree of note commitments: what a spend is anchored to.
using NoteRoot = Id<struct NoteRootTag>;

/// The public value that stands in a note for whoever may spend it.
using OwnerTag = Bytes32;

/// The random value that makes a note unlike any other.
using Rho = Bytes32;

/// The first element of each hash's input.
enum class NoteHashDomain : std::uint8_t { Commitment = 1, Nullifier = 2, SpendOwner = 3 };

/// A spend key of another length is a panic.
inline constexpr std::size_t SPEND_KEY_SIZE = 32;

OwnerTag spend_owner_hash(ByteView spend_key);

/// `day`, `window_base` and `window_used` are the note's spend-cap window, all zero for a coinbase note.
NoteCommitment note_commitment_hash(std::uint64_t value, const OwnerTag& owner, const Rho& rho, std::uint32_t day,
                                    std::uint64_t window_base, std::uint64_t window_used);

/// A commitment with a word of p or more, which no note can have, is hashed as zeros.
Nullifier nullifier_hash(ByteView spend_key, const Rho& rho, const NoteCommitment& commitment);

}  // namespace kov::crypto
