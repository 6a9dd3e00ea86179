#pragma once

#include <set>

#include "base/bytes.h"
#include "base/id.h"
#include "crypto/note_commitment.h"

/// The 32-byte names that records give each other. Those that must never be mixed up are distinct types.
namespace kov::types {

using crypto::NoteCommitment;
using crypto::NoteRoot;
using crypto::Nullifier;

using BlockId = Id<struct BlockIdTag>;
using TxId = Id<struct TxIdTag>;
/// A sealer's identity: one digest over both of its public keys.
using SovereignId = Id<struct SovereignIdTag>;
using SovereignIdSet = std::set<SovereignId>;

/// Any other BLAKE2s-256 digest: a root, a seal, a work hash.
using Digest = ByteArray<32>;
/// Stands in a note for whoever may spend it.
using OwnerTag = ByteArray<32>;
/// The random value that tells notes of one value and owner apart.
using Rho = ByteArray<32>;
/// The name under which a sealed text is stored, asked for and dropped.
using TextBind = ByteArray<32>;
/// The secret whose holder may have a sealed text dropped.
using DropToken = ByteArray<32>;

}  // namespace kov::types
