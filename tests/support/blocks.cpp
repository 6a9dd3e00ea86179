#include "support/blocks.h"

#include <map>
#include <utility>

#include "hash/blake2s.h"
#include "node/consensus/emission.h"
#include "node/consensus/mint_rules.h"
#include "support/results.h"
#include "types/authority_seal.h"
#include "types/payment_address.h"
#include "types/work.h"

namespace kov::test {

using types::Block;

namespace {

Bytes three_lock_ciphertext(std::uint8_t content) {
    return {'K', 'O', '3', 0, content};
}

void find_work(Block& block, types::Tx& mint, const std::vector<types::Tx>& spends, const node::ChainContext& chain) {
    const types::WorkInput input{
        .parent = block.header.parent_hash,
        .height = block.header.height,
        .state_root = node::note_root_of(chain.parent),
        .payout_id = block.work_commit,
        .tx_root = types::compute_tx_root(spends),
        .time = block.header.timestamp,
    };
    const hash::Blake2s prefix = hash::Blake2s().update(types::miner_work_prefix_v5(input));
    for (block.work_nonce = 0;; ++block.work_nonce) {
        const types::Digest work = hash::Blake2s(prefix).le<std::uint64_t>(block.work_nonce).finish();
        if (types::leading_zero_bits(work) < chain.work_bits) continue;
        mint.zk_proof = to_bytes(work);
        return;
    }
}

}  // namespace

std::string address_of(const types::OwnerTag& owner) {
    return types::encode_payment_address({.mlkem_ek = Bytes(32, 1), .hqc_ek = Bytes(32, 2), .spend_owner = owner});
}

Sealer::Sealer(std::uint8_t number)
    : number_(number),
      xmss_(crypto::XmssSeed(filled_with(number))),
      slh_(must(crypto::slh_keypair_from_seed(Bytes(crypto::SLH_SEED_BYTES, number)))) {}

types::SovereignId Sealer::id() const {
    return types::sovereign_id_hash(crypto::xmss_public_root(xmss_), slh_.pk);
}

Bytes Sealer::seal(const types::Digest& digest) {
    return must(types::sign_authority_seal_xmss(xmss_, digest, slh_.pk));
}

Bytes Sealer::seal_with_slh(const types::Digest& digest) const {
    return types::sign_authority_seal_slh(slh_, digest, crypto::xmss_public_root(xmss_));
}

const types::SealerAdd& Sealer::offer() {
    if (!offer_.offer_slh.empty()) return offer_;
    offer_.xmss_root = crypto::xmss_public_root(xmss_);
    offer_.slh_pk = to_bytes(slh_.pk);
    offer_.payout_owner = filled_with(number_);
    offer_.payout_addr = address_of(offer_.payout_owner);
    const types::Digest digest = types::sealer_offer_digest(offer_.xmss_root, offer_.slh_pk, offer_.payout_owner);
    offer_.offer_xmss = seal(digest);
    offer_.offer_slh = seal_with_slh(digest);
    return offer_;
}

node::SharedBlock Sealer::sealed(Block block) {
    block.authority_seal = seal(types::seal_preimage(block));
    return node::share_block(std::move(block));
}

node::SharedBlock Sealer::sealed_with_slh(Block block) const {
    block.authority_seal = seal_with_slh(types::seal_preimage(block));
    return node::share_block(std::move(block));
}

Sealer& sealer(std::uint8_t number) {
    static std::map<std::uint8_t, Sealer> sealers;
    return sealers.try_emplace(number, number).first->second;
}

types::TextDrop sample_drop(std::uint8_t number) {
    return {.bind = filled_with(number), .token = filled_with(~number)};
}

types::SealedText sample_text(std::uint8_t number) {
    const types::TextDrop drop = sample_drop(number);
    types::SealedText text;
    text.bind = drop.bind;
    text.enc.ciphertext = three_lock_ciphertext(number);
    text.expires_at = FAR_FUTURE;
    text.drop_commit = types::text_drop_id(drop.token, drop.bind);
    types::stamp_sealed_text(text);
    return text;
}

Block next_text_block(const node::ChainView& chain) {
    Block block;
    types::BlockHeader& header = block.header;
    header.height = chain.height() + 1;
    header.timestamp = chain.empty() ? GENESIS_TIME : chain.tip()->header().timestamp + types::TARGET_BLOCK_SECS;
    header.parent_hash = chain.tip_id();
    header.state_root = node::note_root_of(chain.tip());
    header.mode = chain.next_mode();
    header.day_index = chain.day_at(header.timestamp);
    return block;
}

void set_mint(Block& block, std::vector<types::CoinbaseNote> notes) {
    types::Tx mint;
    for (const types::CoinbaseNote& note : notes) {
        mint.outputs.push_back({.cm = crypto::note_commitment_hash(note.value, note.owner, note.rho, 0, 0, 0),
                                .enc = {.ciphertext = three_lock_ciphertext(0)}});
    }
    std::erase_if(block.transactions, [](const types::Tx& tx) { return tx.inputs.empty(); });
    block.transactions.insert(block.transactions.begin(), std::move(mint));
    block.work_commit = node::payout_id_of_owner(notes.front().owner);
    block.coinbase = std::move(notes);
}

Block next_mined_block(const node::ChainView& chain, const Sealer& stamper, const types::OwnerTag& miner) {
    Block block = next_text_block(chain);
    const auto rho = [&](std::string_view whose) { return hash::Blake2s(whose).update(chain.tip_id()).finish(); };
    const node::LiveSealer* host = chain.sealers().find(stamper.id());
    const node::MintSplit split = node::split_mint(chain.mint_count(), host && host->has_payout());
    std::vector<types::CoinbaseNote> notes{{split.miner, rho("miner"), miner}};
    if (split.host != 0) notes.push_back({split.host, rho("host"), host->payout_owner});
    set_mint(block, std::move(notes));
    return block;
}

void settle(Block& block, const node::ChainContext& chain) {
    if (!block.text_packs.empty()) {
        block.text_root = types::text_forest_root(block.text_packs);
    } else if (!block.texts.empty()) {
        block.text_root = types::has_body_hash(block.texts.front()) ? types::text_root_v2(block.texts)
                                                                    : types::text_root_v1(block.texts);
    }
    std::vector<types::Tx> spends;
    std::vector<types::NoteCommitment> notes;
    for (const types::Tx& tx : block.transactions) {
        if (!tx.inputs.empty()) spends.push_back(tx);
        for (const types::Output& output : tx.outputs) notes.push_back(output.cm);
    }
    if (!block.transactions.empty() && block.transactions.front().inputs.empty()) {
        find_work(block, block.transactions.front(), spends, chain);
    }
    block.header.tx_root = types::compute_tx_root(block.transactions);
    block.header.state_root = chain.note_tree.root_after_batch(notes).value_or(types::NoteRoot{});
}

node::SharedBlock extend(node::ChainView& chain, Block block, Sealer& stamper) {
    settle(block, chain.context());
    const node::SharedBlock sealed = stamper.sealed(std::move(block));
    must(chain.append(sealed, {}, FAR_FUTURE));
    return sealed;
}

}  // namespace kov::test
