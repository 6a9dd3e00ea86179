#include "miner/drain.h"

#include "net/mix/sealed_texts.h"
#include "net/push.h"
#include "node/text_batch.h"
#include "wallet/text/seal.h"

namespace kov::miner {
namespace {

constexpr int MAX_BATCHES = 64;

bool seal_and_push_batch(node::NodeState& node, std::string_view peer, const Report& report) {
    const Result<node::SealedBatch> batch = node::stamp_pending_texts(node, wallet::make_decoy_text);
    if (!batch) {
        report.progress(fmt::format("text queue waiting: {}", batch.error()));
        return false;
    }
    if (!batch->block) return true;
    const std::uint64_t height = batch->block->header().height;
    report.progress(
        fmt::format("text batch height={} texts={} still_queued={}", height, batch->taken, node.pending_texts.size()));

    const auto pushed = net::push_missing_blocks_to_seed(peer, node.view.blocks());
    if (!pushed) {
        report.progress(fmt::format("text batch sealed but the seed did not take it yet: {}", pushed.error()));
        return false;
    }
    report.progress(fmt::format("text batch pushed height={}", height));
    push_texts_after(node, peer, *pushed, "the block is on the seed, the sealed texts will follow", report);
    return true;
}

}  // namespace

void push_texts_after(const node::NodeState& node, std::string_view peer, std::span<const node::SharedBlock> blocks,
                      std::string_view complaint, const Report& report) {
    const net::BlockTexts texts = net::collect_block_texts(blocks, node.text_store());
    const Result<void> sent = net::push_texts_to_peer(peer, texts);
    if (!sent) report.progress(fmt::format("{}: {}", complaint, sent.error()));
    net::mix_send_sealed_texts(node.data_dir, texts.bodies, report.progress);
}

Result<bool> miner_drain(node::NodeState& node, std::string_view peer, const Report& report) {
    for (int batches = 0;; ++batches) {
        KOV_TRY(node::refresh_node(node));
        if (node.pending_texts.empty()) return true;
        if (batches == MAX_BATCHES || !seal_and_push_batch(node, peer, report)) return false;
    }
}

}  // namespace kov::miner
