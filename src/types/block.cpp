#include "types/block.h"

#include <algorithm>
#include <utility>

#include "types/digest_fields.h"

namespace kov::types {
namespace {

// Each section below is absent while it has nothing to say, so that blocks from before it keep their ids.

void absorb_header(Blake2s& state, const BlockHeader& header) {
    if (header.net != ChainNet::Lab) state.update("kov.net.v1").update(json::name_of(header.net));
    state.le<uint64_t>(header.height).le<uint64_t>(header.timestamp).update(header.parent_hash);
    state.update(header.tx_root).update(header.state_root).update(header.nullifier_root);
    state.le<uint8_t>(std::to_underlying(header.mode)).le<uint16_t>(header.day_index);
}

void absorb_texts(Blake2s& state, const Block& block) {
    constexpr std::string_view TAG = "kov.text.block.v1";
    if (block.text_root != Digest{}) {
        state.update(TAG).update(block.text_root);
    } else if (!block.texts.empty()) {
        state.update(TAG);
        for (const SealedText& text : block.texts) absorb_whole_text(state, text);
    }
    for (const TextDrop& drop : block.drops) state.update("kov.text.drop.wire.v1").update(drop.bind).update(drop.token);
}

void absorb_work(Blake2s& state, const Block& block) {
    if (block.work_bits != 0) state.update("kov.work.bits.v1").le<uint32_t>(block.work_bits);
    if (!is_mined(block)) return;
    state.update("kov.coinbase.v1")
        .le<uint64_t>(block.work_nonce)
        .update(block.work_commit)
        .le<uint64_t>(block.coinbase.size());
    for (const CoinbaseNote& note : block.coinbase) state.le<uint64_t>(note.value).update(note.rho).update(note.owner);
}

void absorb_sealer_changes(Blake2s& state, const Block& block) {
    if (!block.sealer_adds.empty()) state.update("kov.sealer.add.v1").le<uint64_t>(block.sealer_adds.size());
    for (const SealerAdd& add : block.sealer_adds) {
        state.update(add.xmss_root).sized(add.slh_pk).update(add.payout_owner).sized(bytes_of(add.payout_addr));
        state.sized(add.offer_xmss).sized(add.offer_slh);
    }
    if (!block.sealer_revokes.empty()) absorb_counted(state.update("kov.sealer.revoke.v1"), block.sealer_revokes);
}

bool all_have_body_hash(std::span<const SealedText> texts) {
    return std::all_of(texts.begin(), texts.end(), has_body_hash);
}

bool check_packed_texts(const Block& block) {
    if (block.text_root != text_forest_root(block.text_packs)) return false;
    if (block.texts.empty()) return true;
    const Digest root = all_have_body_hash(block.texts) ? text_root_v2(block.texts) : text_root_v1(block.texts);
    return root == block.text_packs.front();
}

bool check_loose_texts(const Digest& root, std::span<const SealedText> texts) {
    if (texts.empty()) return true;
    if (root == Digest{}) return false;
    if (all_have_body_hash(texts)) return root == text_root_v2(texts);
    if (std::any_of(texts.begin(), texts.end(), has_body_hash)) return false;
    // The older root cannot be computed again once a body has been shredded.
    const auto is_shredded = [](const SealedText& text) { return text.enc.ciphertext.empty(); };
    return std::any_of(texts.begin(), texts.end(), is_shredded) || root == text_root_v1(texts);
}

}  // namespace

bool is_mined(const Block& block) {
    return block.work_commit != Digest{} || !block.coinbase.empty();
}

Digest seal_preimage(const Block& block, std::span<const TxId> txids) {
    Blake2s state("kov.seal.preimage.v1");
    state.update(CHAIN_TAG);
    absorb_header(state, block.header);
    absorb_each(state, txids);
    absorb_texts(state, block);
    absorb_work(state, block);
    absorb_sealer_changes(state, block);
    return state.finish();
}

Digest seal_preimage(const Block& block) {
    return seal_preimage(block, compute_txids(block.transactions));
}

BlockId block_id_hash(const Digest& seal_preimage, ByteView authority_seal) {
    return {Blake2s().update(seal_preimage).update("kov.authority.seal.v1").sized(authority_seal).finish()};
}

BlockId block_id_hash(const Block& block) {
    return block_id_hash(seal_preimage(block), block.authority_seal);
}

bool check_block_text_root(const Block& block) {
    return block.text_packs.empty() ? check_loose_texts(block.text_root, block.texts) : check_packed_texts(block);
}

}  // namespace kov::types
