#include "net/mix/sealed_texts.h"

#include "base/json/json.h"
#include "net/mix/route_picker.h"
#include "net/mix/sender.h"
#include "net/peer_msg.h"

namespace kov::net {
namespace {

using types::SealedText;

/// A list of texts, or a single one. Empty for anything else.
std::vector<SealedText> parse_delivered_sealed_texts(ByteView message) {
    if (auto list = json::parse<std::vector<SealedText>>(message)) return *std::move(list);
    if (auto text = json::parse<SealedText>(message)) return {*std::move(text)};
    return {};
}

/// Nothing when they do not fit one message, which is found out without copying or writing a large body.
std::optional<Bytes> message_of(std::span<const SealedText> texts) {
    size_t size = 0;
    for (const SealedText& text : texts) {
        size += json::compact_size(text);
        if (size > MAX_MIX_MESSAGE_BYTES) return std::nullopt;
    }
    return json::to_compact_bytes(std::vector(texts.begin(), texts.end()));
}

}  // namespace

void mix_send_sealed_texts(const Path& data, std::span<const SealedText> texts,
                           const std::function<void(std::string_view line)>& report, LinkContext& context) {
    if (texts.empty()) return;
    const std::optional<Bytes> message = message_of(texts);
    if (!message) return;
    const auto cells = cut_mix_message(*message);
    if (!cells) return;
    const auto route = pick_mix_route(data, platform::unix_now());
    if (!route) return;

    report(fmt::format("mix queued {} packet(s) for sealed texts", cells->size()));
    ignore_failure(send_mix_cells(*route, *cells, {}, context));
}

std::string mix_exit_hop_deliver(node::ChainStoreApi& store, ByteView message) {
    if (peer_msg_from_json_bytes(message)) return "mix: peer message refused (votes and blocks stay off the mix)";
    std::vector<SealedText> texts = parse_delivered_sealed_texts(message);
    if (texts.empty()) return fmt::format("mix: {} bytes arrived", message.size());

    const Result<uint64_t> stored = store.store_texts(std::move(texts));
    if (!stored) return fmt::format("mix: sealed text refused: {}", stored.error());
    return fmt::format("mix: stored {} sealed text(s)", *stored);
}

}  // namespace kov::net
