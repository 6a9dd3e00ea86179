#include "support/chain_maker.h"

#include "miner/nonce_search.h"
#include "node/consensus/emission.h"
#include "node/spend_queue.h"
#include "support/fakes.h"
#include "support/results.h"
#include "types/work.h"
#include "wallet/note.h"
#include "wallet/spend_tx.h"

namespace kov::test {
namespace {

constexpr std::uint64_t SPENT_AMOUNT = 1'000'000;

std::uint64_t find_nonce(const types::WorkInput& input, std::uint32_t bits) {
    const miner::NonceSearch search(input, bits);
    for (std::uint64_t first = 0;; first += search.NONCES_PER_STEP) {
        if (const auto nonce = search.step(first)) return *nonce;
    }
}

}  // namespace

const wallet::WalletKeys& miner_wallet() {
    static const wallet::WalletKeys keys = wallet::derive_wallet_key_set(wallet::WalletSeed(Bytes32{0x6d}));
    return keys;
}

const types::PaymentAddress& miner_address() {
    static const types::PaymentAddress address = wallet::payment_address_of(miner_wallet().material);
    return address;
}

node::MinedWork find_work(const node::ChainView& chain, const node::NextBlock& next, const node::Authority& sealer,
                          const types::PaymentAddress& payout, std::vector<types::Tx> spends) {
    node::MinedWork work;
    types::Tx mint;
    std::vector<types::NoteCommitment> minted;
    const auto pay = [&](const types::PaymentAddress& address, std::uint64_t value) {
        const wallet::CreatedNote note = must(wallet::create_note_to_address(address, {value}, {}));
        mint.outputs.push_back(note.output);
        minted.push_back(note.output.cm);
        work.coinbase.push_back({value, note.plain.rho, note.plain.owner});
    };
    const node::LiveSealer* host = sealer.live_sealer(chain);
    const node::MintSplit split = node::split_mint(chain.mint_count(), host && host->has_payout());
    pay(payout, split.miner);
    if (split.host > 0) pay(must(types::parse_payment_address(host->payout_addr)), split.host);

    work.work_commit = node::payout_id_of_owner(work.coinbase.front().owner);
    const types::WorkInput input{
        next.parent_hash, next.height, next.note_root, work.work_commit, types::compute_tx_root(spends),
        next.timestamp};
    work.work_nonce = find_nonce(input, next.work_bits);

    mint.mode = next.mode;
    mint.day_index = next.day_index;
    mint.anchor = must(chain.note_tree().root_after_batch(minted));
    mint.zk_proof = to_bytes(types::miner_work_hash_v5(input, work.work_nonce));
    mint.seal = types::mint_seal_hash(mint.outputs);
    work.transactions = std::move(spends);
    work.transactions.insert(work.transactions.begin(), std::move(mint));
    return work;
}

node::SharedBlock mine_block(node::NodeState& node, const types::PaymentAddress& payout) {
    for (;;) {
        must(node::resync_from_store(node));
        node::load_mempool_json(node);
        const node::NextBlock next = node::next_block(node);
        auto block = node::commit_mined_block(
            node, next, find_work(node.view, next, node.authority, payout, node::select_block_spends(node, next)));
        if (!outcome(block).ends_with(node::CHAIN_CHANGED_TEXT)) return must(std::move(block));
    }
}

void make_chain(const Path& data, const ChainPlan& plan) {
    node::NodeState node = must(node::open_node_in_folder(data));
    // Only the times of the new blocks come from this clock. The store goes on judging them by the real one.
    FakeClock clock(node.view.empty() ? platform::unix_now() - plan.tip_age - plan.blocks * plan.spacing
                                      : node::chain_time(node.view));
    node.clock = &clock;
    for (std::uint64_t made = 0; made < plan.blocks; ++made) {
        clock.advance(plan.spacing);
        mine_block(node, plan.payout);
    }
}

node::NextBlock BlockMaker::next(std::uint64_t gap) const {
    return node::next_block(chain, chain.empty() ? origin : chain.tip()->header().timestamp + gap);
}

types::Block BlockMaker::seal(types::Block block) {
    block.authority_seal = must(authority.seal_block(must(authority.lock()), types::seal_preimage(block), chain));
    return block;
}

types::Block BlockMaker::add(types::Block block) {
    block = seal(std::move(block));
    must(chain.append(node::share_block(block), node::AdmissionRules{}, block.header.timestamp));
    return block;
}

types::Block BlockMaker::mine(std::uint64_t gap, std::vector<types::Tx> spends, const types::PaymentAddress& payout) {
    const node::NextBlock due = next(gap);
    node::MinedWork work = find_work(chain, due, authority, payout, std::move(spends));
    return add(must(node::build_mined_block(chain, due, types::ChainNet::Lab, std::move(work))));
}

void write_chain(const Path& data, std::span<const node::SharedBlock> blocks) {
    node::ChainFileStamp stamp;
    must(node::replace_chain_files(must(node::lock_chain_files(data)), stamp, {}, blocks));
}

types::Tx spend_reward(const node::ChainView& chain, const node::NextBlock& next, std::uint64_t height) {
    const wallet::WalletKeyMaterial& keys = miner_wallet().material;
    const types::Block& block = chain.blocks()[height - 1]->block();
    const types::CoinbaseNote& reward = block.coinbase.front();
    const types::NoteCommitment& cm = block.transactions.front().outputs.front().cm;
    const wallet::WalletNote note{.value = reward.value,
                                  .rho = reward.rho,
                                  .cm = cm,
                                  .nullifier = crypto::nullifier_hash(keys.spend_sk.array(), reward.rho, cm)};
    return must(wallet::build_spend_tx(keys, note, SPENT_AMOUNT, {miner_address(), {}}, chain.note_tree(), next));
}

}  // namespace kov::test
