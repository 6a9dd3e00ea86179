#include "node/status.h"

#include "base/arithmetic.h"
#include "base/hex.h"
#include "node/consensus/verified.h"
#include "node/store/schedule_files.h"

namespace kov::node {
namespace {

struct ChainTotals {
    std::uint64_t mint_blocks = 0;
    std::uint64_t minted_base = 0;
    std::uint64_t spends = 0;
    std::uint64_t texts = 0;
};

ChainTotals add_up(const ChainView& chain) {
    ChainTotals totals;
    for (const SharedBlock& stored : chain.blocks()) {
        const types::Block& block = stored->block();
        totals.texts += block.texts.size();
        totals.mint_blocks += block.coinbase.empty() ? 0 : 1;
        for (const types::CoinbaseNote& note : block.coinbase) {
            totals.minted_base = saturating_add(totals.minted_base, note.value);
        }
        for (const types::Tx& tx : block.transactions) totals.spends += tx.inputs.empty() ? 0 : 1;
    }
    return totals;
}

}  // namespace

json::Object node_status_json(const NodeState& node) {
    const LedgerPolicy& policy = node.ledger.policy;
    const ChainTotals totals = add_up(node.view);
    const types::TrafficLive caps = read_traffic_caps(node.data_dir);
    return {
        {"day", policy.day_index},
        {"envelope_bps", envelope_rate(policy.mode)},
        {"height", node.ledger.height},
        {"hodl_armed", policy.hodl_armed},
        {"mempool", node.mempool.size()},
        {"mint_blocks", totals.mint_blocks},
        {"minted_base", totals.minted_base},
        {"mode", policy.mode},
        {"net", node.net},
        {"notes", node.ledger.notes.size()},
        {"nullifiers", node.view.nullifiers().size()},
        {"picture_plain", caps.picture_plain},
        {"profile", policy.profile},
        {"root", to_hex(node.view.note_tree().root())},
        {"spend", SPEND_SCHEME},
        {"spends", totals.spends},
        {"texts", totals.texts},
        {"video_plain", caps.video_plain},
    };
}

}  // namespace kov::node
