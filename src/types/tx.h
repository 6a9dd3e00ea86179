#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/json/declare.h"
#include "types/enums.h"
#include "types/ids.h"

namespace kov::types {

/// The transaction format that is built and accepted.
inline constexpr uint8_t TX_VERSION = 2;

/// A note or a text, sealed to its receiver.
struct EncryptedNote {
    /// The sender's one-time X25519 key.
    ByteArray<32> epk{};
    ByteArray<24> nonce{};
    Bytes ciphertext;

    bool operator==(const EncryptedNote&) const = default;
};

struct Input {
    Nullifier nullifier;

    bool operator==(const Input&) const = default;
};

struct Output {
    NoteCommitment cm;
    EncryptedNote enc;

    bool operator==(const Output&) const = default;
};

/// A spend or, when it has no inputs, the mint that carries a mined block's new notes.
struct Tx {
    uint8_t version = TX_VERSION;
    Mode mode = Mode::Open;
    uint16_t day_index = 0;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    /// The note-tree root that the proof refers to.
    NoteRoot anchor;
    /// The spend proof; in a mint, the block's work hash.
    Bytes zk_proof;
    /// spend_seal_hash(); in a mint, mint_seal_hash().
    Digest seal{};

    bool operator==(const Tx&) const = default;
};

KOV_JSON_DECLARE(EncryptedNote);
KOV_JSON_DECLARE(Input);
KOV_JSON_DECLARE(Output);
KOV_JSON_DECLARE(Tx);

/// Covers every field, so it costs a hash of the whole proof: keep the id where it is needed twice.
TxId compute_txid(const Tx& tx);
std::vector<TxId> compute_txids(std::span<const Tx> transactions);

/// All zero for no transaction, the id itself for one.
Digest compute_tx_root(std::span<const TxId> txids);
Digest compute_tx_root(std::span<const Tx> transactions);

/// The same for any order; a nullifier given twice counts twice. Sorts a copy unless they come sorted.
Digest compute_nullifier_root(std::span<const Nullifier> nullifiers);

Digest mint_seal_hash(std::span<const Output> outputs);

/// What a note's commitment hides, in the commitment's order.
struct NoteOpening {
    uint64_t value = 0;
    OwnerTag owner{};
    Rho rho{};
    uint32_t cap_day = 0;
    uint64_t window_base = 0;
    uint64_t window_used = 0;
};

/// What a spend seal hides. Only the sender ever knows it.
struct SpendSealSecrets {
    /// Fresh random bytes for each spend.
    ByteArray<32> blinding{};
    /// Zero, the amount sent or burnt, zero.
    std::array<uint64_t, 3> words{};
    std::span<const NoteOpening> spent;
    /// Taken in pairs, up to the end of the shorter list.
    std::span<const uint64_t> output_values;
    std::span<const OwnerTag> output_owners;
};

Digest spend_seal_hash(const SpendSealSecrets& secrets, std::span<const Nullifier> nullifiers,
                       std::span<const NoteCommitment> output_commitments);

}  // namespace kov::types
