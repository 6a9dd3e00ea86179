#include "miner/drain.h"

#include "net/push.h"
#include "node/text_batch.h"
#include "wallet/text/seal.h"

namespace kov::miner {
namespace {

constexpr int MAX_BATCHES = 64;

bool seal_and_push_batch(node::NodeState& node, TextCourier& courier, const Report& report) {
    const Result<node::SealedBatch> batch = node::stamp_pending_texts(node, wallet::make_decoy_text);
    if (!batch) {
        report.progress(fmt::format("text queue waiting: {}", batch.error()));
        return false;
    }
    if (!batch->block) return true;
    const std::uint64_t height = batch->block->header().height;
    report.progress(
        fmt::format("text batch height={} texts={} still_queued={}", height, batch->taken, node.pending_texts.size()));

    const auto pushed = net::push_missing_blocks_to_seed(courier.peer(), node.view.blocks());
    if (!pushed) {
        report.progress(fmt::format("text batch sealed but the seed did not take it yet: {}", pushed.error()));
        return false;
    }
    report.progress(fmt::format("text batch pushed height={}", height));
    courier.send(node, *pushed, TEXTS_WILL_FOLLOW_BLOCK);
    return true;
}

}  // namespace

Result<bool> miner_drain(node::NodeState& node, TextCourier& courier, const Report& report) {
    for (int batches = 0;; ++batches) {
        KOV_TRY(node::refresh_node(node));
        if (node.pending_texts.empty()) return true;
        if (batches == MAX_BATCHES || !seal_and_push_batch(node, courier, report)) return false;
    }
}

}  // namespace kov::miner
