#include "miner/mined_block.h"

#include "base/arithmetic.h"
#include "base/hex.h"
#include "base/utf8.h"
#include "miner/economy.h"
#include "miner/nonce_search.h"
#include "node/local_commit.h"
#include "node/spend_queue.h"
#include "wallet/note.h"

namespace kov::miner {
namespace {

constexpr std::size_t ADDRESS_BYTES_SHOWN = 48;

/// The sealer that this machine's seal will name, if that one has a payout. On a restored sealer it is not the one
/// that this machine's own XMSS^MT key would make.
const node::LiveSealer* paid_host(const node::NodeState& node) {
    const node::LiveSealer* sealer = node.authority.live_sealer(node.view);
    return sealer && sealer->has_payout() ? sealer : nullptr;
}

struct Share {
    std::string_view address;
    std::uint64_t amount;
    std::string memo;
};

Result<node::MinedWork> build_work(const node::ChainView& chain, const BlockJob& job, const RaceWin& win,
                                   std::span<const Share> shares) {
    node::MinedWork work;
    types::Tx mint;
    std::vector<types::NoteCommitment> minted;
    for (const Share& share : shares) {
        const types::PaymentAddress address = KOV_TRY(types::parse_payment_address(share.address));
        const auto note = KOV_TRY(wallet::create_note_to_address(address, {share.amount}, bytes_of(share.memo)));
        mint.outputs.push_back(note.output);
        minted.push_back(note.output.cm);
        work.coinbase.push_back({share.amount, note.plain.rho, note.plain.owner});
    }
    mint.mode = job.next.mode;
    mint.day_index = job.next.day_index;
    mint.anchor = KOV_TRY(chain.note_tree().root_after_batch(minted));
    mint.zk_proof = to_bytes(win.hash);
    mint.seal = types::mint_seal_hash(mint.outputs);

    work.transactions.push_back(std::move(mint));
    work.transactions.insert(work.transactions.end(), job.spends.begin(), job.spends.end());
    work.work_nonce = win.nonce;
    work.work_commit = node::payout_id_of_owner(work.coinbase.front().owner);
    return work;
}

/// Asked after a commit has failed, which can also happen once the block is stored.
bool lost_height(const node::ChainView& chain, const BlockJob& job, const RaceWin& win) {
    if (chain.tip_id() == job.next.parent_hash) return false;
    return chain.height() < job.next.height || chain.blocks()[job.next.height - 1]->block().work_nonce != win.nonce;
}

void report_scan(const node::ChainView& chain, std::string_view slot, PayoutWallet& wallet, const Report& report) {
    const Result<wallet::Holdings> holdings = wallet.holdings(chain);
    if (holdings) return report.progress(wallet::scan_report_line(slot, *holdings));
    report.warning(fmt::format("the block is stored, but wallet '{}' was not scanned: {}", slot, holdings.error()));
}

}  // namespace

types::WorkInput BlockJob::work_input(const types::Digest& payout_id) const {
    return {next.parent_hash, next.height, next.note_root, payout_id, types::compute_tx_root(spends), next.timestamp};
}

Result<BlockJob> begin_block_job(node::NodeState& node) {
    KOV_TRY(node::refresh_node(node));
    const node::NextBlock next = node::next_block(node);
    MineLock lock = KOV_TRY(acquire_mine_lock(node.data_dir, next.height));
    std::vector<types::Tx> spends = KOV_TRY(node::select_mine_spends(node, next));
    return BlockJob{std::move(lock), next, std::move(spends)};
}

Result<void> check_win(const BlockJob& job, const RaceWin& win, std::uint32_t difficulty_bits) {
    if (!types::check_work_commit(job.work_input(miner_payout_id(win.entrant.payout)), win.nonce, win.hash)) {
        return fail("work hash mismatch (refusing payout)");
    }
    if (!meets_difficulty(win.hash, difficulty_bits)) return fail("work does not meet difficulty (refusing payout)");
    return {};
}

Result<std::optional<MinedBlock>> mine_block_core(node::NodeState& node, const BlockJob& job, const RaceWin& win,
                                                  PayoutWallet* wallet, const Report& report) {
    KOV_TRY(check_economy(KOV_TRY(load_economy(node.data_dir))));
    KOV_TRY(check_win(job, win, job.next.work_bits));
    KOV_TRY(node::resync_from_store(node));
    if (node.view.tip_id() != job.next.parent_hash) return std::nullopt;

    const std::uint64_t earlier_mints = node.view.mint_count();
    const node::LiveSealer* host = paid_host(node);
    const node::MintSplit paid = node::split_mint(earlier_mints, host != nullptr);
    const std::string work_hex = to_hex(win.hash);
    std::vector<Share> shares{
        {win.entrant.payout, paid.miner, fmt::format("kov-mined work={} nonce={}", work_hex, win.nonce)}};
    if (host) shares.push_back({host->payout_addr, paid.host, "kov-seal"});

    node::MinedWork work = KOV_TRY(build_work(node.view, job, win, shares));
    const Result<node::SharedBlock> stored = node::commit_mined_block(node, job.next, std::move(work));
    if (!stored && lost_height(node.view, job, win)) return std::nullopt;
    KOV_TRY(stored);

    const types::Economy economy = KOV_TRY(change_economy(node.data_dir, [&](types::Economy& changed) {
        changed.mined_supply = saturating_add(changed.mined_supply, paid.miner + paid.host);
    }));
    if (wallet) report_scan(node.view, win.entrant.slot, *wallet, report);
    report.progress(fmt::format(
        "mined miner_base={} sealer_base={} phase={} height={} work={} to={} supply={}/{}", paid.miner, paid.host,
        node::is_tail_mint(earlier_mints + 1) ? "tail" : "fast", job.next.height, work_hex,
        to_utf8_lossy(win.entrant.payout.substr(0, ADDRESS_BYTES_SHOWN)), economy.mined_supply, economy.max_supply));
    return std::optional(MinedBlock{*stored, paid});
}

}  // namespace kov::miner
