#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/json/declare.h"
#include "types/enums.h"
#include "types/ids.h"
#include "types/sealed_text.h"
#include "types/sealer.h"
#include "types/tx.h"

namespace kov::types {

struct BlockHeader {
    uint64_t height = 0;
    /// Unix seconds.
    uint64_t timestamp = 0;
    /// All zero in the first block.
    BlockId parent_hash;
    Digest tx_root{};
    /// The note tree's root once this block's notes are appended.
    NoteRoot state_root;
    Mode mode = Mode::Open;
    uint16_t day_index = 0;
    Digest nullifier_root{};
    ChainNet net = ChainNet::Lab;

    bool operator==(const BlockHeader&) const = default;
};

/// A payout of a mined block, opened for all to see.
struct CoinbaseNote {
    uint64_t value = 0;
    Rho rho{};
    OwnerTag owner{};

    bool operator==(const CoinbaseNote&) const = default;
};

struct Block {
    BlockHeader header;
    std::vector<Tx> transactions;
    std::vector<SealedText> texts;
    /// The root over `texts` or, when there are packs, over `text_packs`.
    Digest text_root{};
    /// Pack roots. The block id covers them only through `text_root`: see check_block_text_root().
    std::vector<Digest> text_packs;
    std::vector<TextDrop> drops;
    /// The JSON text of an AuthoritySeal. The block id covers these very bytes, so they are never written anew.
    Bytes authority_seal;
    uint64_t work_nonce = 0;
    /// The payout id that the work hash covers. The work hash itself is the mint's `zk_proof`.
    Digest work_commit{};
    std::vector<CoinbaseNote> coinbase;
    uint32_t work_bits = 0;
    std::vector<SealerAdd> sealer_adds;
    std::vector<SovereignId> sealer_revokes;

    bool operator==(const Block&) const = default;
};

KOV_JSON_DECLARE(BlockHeader);
KOV_JSON_DECLARE(CoinbaseNote);
KOV_JSON_DECLARE(Block);

/// Whether the block carries work. One that does not is a text block.
bool is_mined(const Block& block);

/// The digest that a sealer signs: the block without its seal.
Digest seal_preimage(const Block& block);
/// The same, for a caller that already has compute_txids() of the block's transactions.
Digest seal_preimage(const Block& block, std::span<const TxId> txids);

BlockId block_id_hash(const Block& block);
BlockId block_id_hash(const Digest& seal_preimage, ByteView authority_seal);

/// Whether `text_root` agrees with `texts` and `text_packs`. With packs, the texts, if any, are the first pack.
bool check_block_text_root(const Block& block);

}  // namespace kov::types
