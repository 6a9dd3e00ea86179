#include "node/spend_queue.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/parallel.h"
#include "node/consensus/spend_rules.h"
#include "node/consensus/verified.h"
#include "node/node_error.h"
#include "node/store/list_file.h"
#include "node/store/schedule_files.h"

namespace kov::node {
namespace {

constexpr std::string_view MEMPOOL_FILE = "mempool.json";
constexpr std::string_view PICK_FILE = "mine-spends.json";

/// What a block's spends may take of its size. The rest is room for a mint of two notes and the seal.
constexpr std::size_t MAX_SPEND_JSON_BYTES = MAX_BLOCK_JSON_BYTES - 700'000;

/// By the very rules of admission, proofs aside: one bad spend in a pick would cost the miner every block.
bool may_share_block(std::span<const types::Tx* const> spends, const ChainView& chain, types::Mode mode,
                     std::uint16_t day) {
    return check_double_spends(spends, chain.nullifiers()) && check_spend_rules(day, mode, spends, chain.context());
}

bool chain_accepts_spend(const ChainView& chain, const types::Tx& tx, types::Mode mode, std::uint16_t day) {
    const types::Tx* const spend = &tx;
    return may_share_block({&spend, 1}, chain, mode, day) && check_tx_spend_proof(tx, day, envelope_rate(mode));
}

/// A spend of a later day stays too: the tip may have been taken back since it was made.
Result<TxMempool> read_mempool(const NodeState& node) {
    std::vector<types::Tx> txs = KOV_TRY(as_consensus(read_list_file<types::Tx>(node.data_dir / MEMPOOL_FILE)));
    const NextBlock next = next_block(node);
    std::vector<std::uint8_t> accepted(txs.size());
    parallel_for(txs.size(), [&](std::size_t index) {
        const types::Tx& tx = txs[index];
        accepted[index] = chain_accepts_spend(node.view, tx, next.mode, std::max(next.day_index, tx.day_index));
    });
    TxMempool mempool;
    for (std::size_t index = 0; index < txs.size(); ++index) {
        if (accepted[index]) ignore_failure(mempool.insert(std::move(txs[index])));
    }
    return mempool;
}

Result<void> write_txs(const Path& path, std::span<const types::Tx* const> txs) {
    std::string text = "[";
    for (const types::Tx* tx : txs) {
        if (tx != txs.front()) text += ',';
        json::append_compact(text, *tx);
    }
    return as_consensus(platform::write_file_atomic(path, text + ']'));
}

/// Gives the lock, still held.
Result<platform::FileLockGuard> change_mempool(NodeState& node, const std::function<Result<void>(TxMempool&)>& change) {
    auto lock = KOV_TRY(as_consensus(platform::lock_shared_file(node.data_dir / MEMPOOL_FILE)));
    // Judged by an older chain, another process's spends would look unanchored and be lost.
    KOV_TRY(resync_from_store(node));
    TxMempool mempool = KOV_TRY(read_mempool(node));
    KOV_TRY(change(mempool));
    KOV_TRY(write_txs(node.data_dir / MEMPOOL_FILE, mempool.txs_by_priority()));
    node.mempool = std::move(mempool);
    return lock;
}

std::vector<const types::Tx*> pick_spends(const NodeState& node, const NextBlock& next) {
    const std::size_t limit = read_traffic_caps(node.data_dir).spend_txs;
    std::vector<const types::Tx*> picked;
    std::size_t room = MAX_SPEND_JSON_BYTES;
    for (const types::Tx* tx : node.mempool.txs_by_priority()) {
        if (picked.size() >= limit) break;
        const std::size_t size = json::compact_size(*tx) + 1;
        picked.push_back(tx);
        if (size <= room && may_share_block(picked, node.view, next.mode, next.day_index)) {
            room -= size;
        } else {
            picked.pop_back();
        }
    }
    return picked;
}

std::vector<types::Tx> copies_of(std::span<const types::Tx* const> txs) {
    std::vector<types::Tx> copies;
    for (const types::Tx* tx : txs) copies.push_back(*tx);
    return copies;
}

}  // namespace

void load_mempool_json(NodeState& node) {
    if (auto mempool = read_mempool(node)) node.mempool = *std::move(mempool);
}

Result<std::vector<types::TxId>> submit_txs_to_mempool(NodeState& node, std::vector<types::Tx> txs) {
    std::vector<types::TxId> ids;
    KOV_TRY(change_mempool(node, [&](TxMempool& mempool) -> Result<void> {
        const NextBlock next = next_block(node);
        for (types::Tx& tx : txs) {
            if (!tx.inputs.empty() && !chain_accepts_spend(node.view, tx, next.mode, next.day_index)) {
                return fail(spam_error("spend proof refused"));
            }
            ids.push_back(KOV_TRY(mempool.insert(std::move(tx))));
        }
        return {};
    }));
    return ids;
}

Result<types::TxId> submit_tx_to_mempool(NodeState& node, types::Tx tx) {
    const std::vector<types::TxId> ids = KOV_TRY(submit_txs_to_mempool(node, {std::move(tx)}));
    return ids.front();
}

std::size_t spend_queue_room(const NodeState& node, const NextBlock& next) {
    std::size_t blocks = 0;
    for (std::uint64_t time = next.timestamp; blocks < RECENT_ROOTS_WINDOW && node.view.day_at(time) == next.day_index;
         time += types::MIN_TEXT_BLOCK_GAP_SECS) {
        ++blocks;
    }
    return saturating_sub(blocks * read_traffic_caps(node.data_dir).spend_txs, node.mempool.size());
}

std::vector<types::Tx> select_block_spends(const NodeState& node, const NextBlock& next) {
    return copies_of(pick_spends(node, next));
}

Result<std::vector<types::Tx>> select_mine_spends(const NodeState& node, const NextBlock& next) {
    const std::vector<const types::Tx*> picked = pick_spends(node, next);
    KOV_TRY(write_txs(node.data_dir / PICK_FILE, picked));
    return copies_of(picked);
}

Result<std::vector<types::Tx>> load_mine_spends(const NodeState& node) {
    const auto text = platform::read_text_file_if_present(node.data_dir / PICK_FILE);
    if (text && !*text) return std::vector<types::Tx>{};
    auto txs = text ? json::parse<std::vector<types::Tx>>(std::string_view(**text)) : fail(Error(text.error()));
    return as_consensus(prefixed(std::move(txs), "mine spends"));
}

Result<void> clear_mined_spends_from_mempool(NodeState& node) {
    KOV_TRY(change_mempool(node, [](TxMempool&) { return Result<void>{}; }));
    ignore_failure(platform::remove_file(node.data_dir / PICK_FILE));
    return {};
}

Result<void> return_spends_to_mempool(NodeState& node, const types::Block& block,
                                      const std::function<Result<void>()>& leave) {
    const auto lock = KOV_TRY(change_mempool(node, [&](TxMempool& mempool) {
        for (const types::Tx& tx : block.transactions) ignore_failure(mempool.insert(tx));
        return Result<void>{};
    }));
    const Result<void> left = leave ? leave() : Result<void>();
    load_mempool_json(node);
    return left;
}

}  // namespace kov::node
