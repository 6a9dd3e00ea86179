#include "miner/text_courier.h"

#include "net/mix/sealed_texts.h"
#include "net/push.h"

namespace kov::miner {
namespace {

constexpr int MAX_RETRIES = 3;

}  // namespace

void TextCourier::send(const node::NodeState& node, std::span<const node::SharedBlock> blocks,
                       std::string_view complaint) {
    const net::BlockTexts texts = net::collect_block_texts(blocks, node.text_store());
    const Result<void> sent = net::push_texts_to_peer(peer_, texts);
    for (const node::SharedBlock& block : blocks) tries_left_[block->id()] = sent ? 0 : MAX_RETRIES;
    if (!sent) report_.progress(fmt::format("{}: {}", complaint, sent.error()));
    net::mix_send_sealed_texts(node.data_dir, texts.bodies, report_.progress);
}

void TextCourier::make_good(const node::NodeState& node, std::span<const node::SharedBlock> blocks) {
    auto known = std::exchange(tries_left_, {});
    for (const node::SharedBlock& block : blocks)
        tries_left_.insert(*known.try_emplace(block->id(), MAX_RETRIES).first);

    for (const node::SharedBlock& block : blocks) {
        int& tries_left = tries_left_[block->id()];
        if (tries_left == 0) continue;
        const auto sent = net::push_texts_to_peer(peer_, net::collect_block_texts({&block, 1}, node.text_store()));
        tries_left = sent ? 0 : tries_left - 1;
        if (sent) continue;
        if (tries_left > 0) return report_.progress(fmt::format("{}: {}", TEXTS_WILL_FOLLOW_BLOCK, sent.error()));
        return report_.warning(
            fmt::format("not all texts of height {} have reached the seed: {}", block->height(), sent.error()));
    }
}

}  // namespace kov::miner
