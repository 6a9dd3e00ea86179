#include "node/consensus/admission.h"

#include "base/arithmetic.h"
#include "node/consensus/limits.h"
#include "node/consensus/mint_rules.h"
#include "node/consensus/spend_rules.h"
#include "node/consensus/text_rules.h"
#include "types/keep.h"

namespace kov::node {

using types::Block;
using types::BlockHeader;
using Commitments = std::vector<types::NoteCommitment>;

namespace {

std::uint32_t cap_or_launch(std::uint32_t cap, std::uint32_t launch) {
    return cap == 0 ? launch : cap;
}

Result<void> check_size(const HashedBlock& block) {
    if (block.json_size() > MAX_BLOCK_JSON_BYTES) return fail("block is too large to move");
    return {};
}

Result<void> check_net(const BlockHeader& header, const HashedBlock* parent, const AdmissionRules& rules) {
    if (header.net != rules.net) return fail("block net does not match this node");
    if (parent && header.net != parent->header().net) return fail("block net does not match parent");
    return {};
}

Result<void> check_genesis_pin(const HashedBlock& block, const HashedBlock* parent, const types::BlockId& pin) {
    if (!parent && !pin.is_zero() && block.id() != pin) return fail("this is not the pinned genesis");
    return {};
}

Result<void> check_clock(const HashedBlock& block, const ChainContext& chain, std::uint64_t now) {
    const std::uint64_t time = block.header().timestamp;
    std::optional<std::uint64_t> parent_time;
    if (chain.parent) parent_time = chain.parent->header().timestamp;
    KOV_TRY(types::check_block_time(parent_time, time, block.is_mined(), now));
    if (block.header().day_index != chain_day(chain.chain_origin.value_or(time), time)) {
        return fail("day does not match the chain clock");
    }
    return {};
}

Result<void> check_mode(const BlockHeader& header, const HashedBlock* parent) {
    if (parent) {
        if (header.mode != parent->header().mode) return fail("mode does not follow the parent");
        return {};
    }
    if (header.mode != types::Mode::Baseline) return fail("first block must be baseline");
    if (header.day_index != 0) return fail("first block day must be 0");
    return {};
}

Result<void> check_text_counts(const Block& block, const AdmissionRules& rules) {
    if (block.texts.size() > cap_or_launch(rules.text_cap, LAUNCH_TRAFFIC_CAPS.text_batch)) {
        return fail("too many texts in this block");
    }
    if (block.text_packs.size() > cap_or_launch(rules.pack_cap, LAUNCH_TRAFFIC_CAPS.packs_per_stamp)) {
        return fail("too many text packs in this block");
    }
    return {};
}

Result<void> check_parent(const BlockHeader& header, const HashedBlock* parent) {
    if (header.parent_hash != (parent ? parent->id() : types::BlockId{})) {
        return fail("parent does not match the sealed tip");
    }
    return {};
}

Result<void> check_texts(const Block& block, const AdmissionRules& rules) {
    return rules.media_rates ? check_block_texts(block, *rules.media_rates) : Result<void>{};
}

Result<void> check_tx_root(const HashedBlock& block) {
    if (!block.txids().empty() && types::compute_tx_root(block.txids()) != block.header().tx_root) {
        return fail("tx root does not match the transactions");
    }
    return {};
}

bool carries_nothing(const Block& block) {
    return block.texts.empty() && block.drops.empty() && block.text_packs.empty() && block.sealer_adds.empty() &&
           block.authority_seal.empty();
}

Result<Commitments> admit_text_block(const HashedBlock& block, const TxShape& shape, const ChainContext& chain,
                                     const AdmissionRules& rules) {
    if (!shape.spends.empty()) return fail("a spend must sit in a mined block");
    if (shape.mint) return fail("mint is missing the public note open");
    if (carries_nothing(block.block())) return fail("empty block");
    KOV_TRY(check_parent(block.header(), chain.parent));
    // Spends may anchor to the root of any recent block, so not even a first block may make one up.
    if (block.header().state_root != note_root_of(chain.parent)) return fail("text block cannot move the note root");
    KOV_TRY(check_sealer_changes(block, chain.sealers));
    KOV_TRY(check_texts(block.block(), rules));
    return Commitments{};
}

Result<Commitments> admit_mined_block(const HashedBlock& block, const TxShape& shape, const ChainContext& chain,
                                      const AdmissionRules& rules) {
    const BlockHeader& header = block.header();
    KOV_TRY(check_sealer_changes(block, chain.sealers));
    KOV_TRY(check_texts(block.block(), rules));
    KOV_TRY(check_tx_root(block));
    KOV_TRY(check_parent(header, chain.parent));
    const Commitments paid = KOV_TRY(check_spend_rules(header.day_index, header.mode, shape.spends, chain));
    if (chain.work_bits < 1 || chain.work_bits > types::MAX_WORK_BITS) return fail("difficulty is not in range");
    if (!shape.mint) return fail("mint is missing the public note open");

    Commitments added = KOV_TRY(check_mint(block, shape, chain));
    added.insert(added.end(), paid.begin(), paid.end());
    const types::NoteRoot root = KOV_TRY(chain.note_tree.root_after_batch(added));
    if (root != header.state_root) return fail("note root does not match the block");
    KOV_TRY(check_spend_proofs_parallel(shape, header.day_index, header.mode));
    return added;
}

}  // namespace

AdmissionRules AdmissionRules::for_new_blocks(types::ChainNet net, const types::TrafficLive& caps,
                                              const types::MediaRates& rates) {
    return {
        .net = net,
        .genesis_pin = net == types::ChainNet::Testnet ? TESTNET_GENESIS_PIN : types::BlockId{},
        .spend_cap = caps.spend_txs,
        .text_cap = caps.text_batch,
        .pack_cap = caps.packs_per_stamp,
        .media_rates = rates,
    };
}

AdmissionRules AdmissionRules::for_stored_blocks(types::ChainNet net) {
    AdmissionRules rules = for_new_blocks(net, HARD_TRAFFIC_CAPS, {});
    rules.media_rates.reset();
    return rules;
}

std::uint16_t chain_day(std::uint64_t chain_origin, std::uint64_t time) {
    return saturating_cast<std::uint16_t>(saturating_sub(time, chain_origin) / types::DAY_SECS);
}

Result<Commitments> admit_block(const HashedBlock& block, const ChainContext& chain, const AdmissionRules& rules,
                                std::uint64_t now) {
    KOV_TRY(check_net(block.header(), chain.parent, rules));
    KOV_TRY(check_size(block));
    KOV_TRY(check_genesis_pin(block, chain.parent, rules.genesis_pin));
    KOV_TRY(check_clock(block, chain, now));
    KOV_TRY(check_mode(block.header(), chain.parent));
    KOV_TRY(check_text_counts(block.block(), rules));
    const TxShape shape =
        KOV_TRY(check_tx_counts(block, cap_or_launch(rules.spend_cap, LAUNCH_TRAFFIC_CAPS.spend_txs)));
    KOV_TRY(check_double_spends(shape.spends, chain.spent_nullifiers));
    return block.is_mined() ? admit_mined_block(block, shape, chain, rules)
                            : admit_text_block(block, shape, chain, rules);
}

Result<void> check_side_block(const HashedBlock& block) {
    KOV_TRY(check_size(block));
    KOV_TRY(check_block_seal(block, {}));
    return {};
}

}  // namespace kov::node
