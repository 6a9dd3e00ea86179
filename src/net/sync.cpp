#include "net/sync.h"

#include <algorithm>
#include <set>

#include "net/block_sync.h"
#include "net/mix/directory_exchange.h"

namespace kov::net {
namespace {

using namespace std::chrono_literals;

constexpr auto SMALL_ANSWER_LIMIT = 15s;
constexpr auto PACKS_READ_LIMIT = 60s;
constexpr auto BULK_READ_LIMIT = 120s;

constexpr int TEXT_PASSES = 3;

Result<void> pull_traffic_caps(std::string_view address, node::ChainStoreApi& store, LinkContext& context) {
    PeerConnection peer = KOV_TRY(connect_peer(address, SMALL_ANSWER_LIMIT, context));
    const auto answer = KOV_TRY(ask_peer<msg::TrafficCaps>(peer.link, msg::GetTrafficCaps{}, "peer did not send caps"));
    return store.accept_traffic_schedule(answer.schedule);
}

/// Asks for the things that `names` name, `per_request` at a time. `fetch` makes one request and gives the names that
/// arrived. An answer stops where a message is full, so the rest is asked for again while anything of it arrives.
Result<void> fetch_all(std::span<const Bytes32> names, size_t per_request,
                       const std::function<Result<std::set<Bytes32>>(const std::vector<Bytes32>&)>& fetch) {
    while (!names.empty()) {
        const auto front = names.first(std::min(per_request, names.size()));
        names = names.subspan(front.size());
        for (std::vector wanted(front.begin(), front.end()); !wanted.empty();) {
            const std::set<Bytes32> arrived = KOV_TRY(fetch(wanted));
            if (std::erase_if(wanted, [&](const Bytes32& name) { return arrived.contains(name); }) == 0) break;
        }
    }
    return {};
}

Result<void> pull_text_packs(std::string_view address, node::ChainStoreApi& store, LinkContext& context) {
    const std::vector<types::Digest> missing = store.missing_text_pack_roots();
    if (missing.empty()) return {};
    PeerConnection peer = KOV_TRY(connect_peer(address, PACKS_READ_LIMIT, context));
    return fetch_all(missing, MAX_PACKS_PER_MESSAGE, [&](const auto& roots) -> Result<std::set<Bytes32>> {
        auto answer = KOV_TRY(ask_peer<msg::TextPacks>(peer.link, msg::GetTextPacks{roots}, "peer did not send packs"));
        std::set<Bytes32> arrived;
        for (auto& [root, entries] : answer.packs) {
            KOV_TRY(store.store_text_pack(root, std::move(entries)));
            arrived.insert(root);
        }
        return arrived;
    });
}

void pull_texts(std::string_view address, node::ChainStoreApi& store, LinkContext& context) {
    for (int pass = 0; pass < TEXT_PASSES; ++pass) {
        ignore_failure(pull_text_packs(address, store, context));
        if (fetch_texts_from_peer(address, store, context) && store.kept_text_ids().empty()) return;
    }
}

}  // namespace

Result<uint64_t> fetch_texts_from_peer(std::string_view address, node::ChainStoreApi& store, LinkContext& context) {
    const std::vector<types::TextBind> missing = store.kept_text_ids();
    if (missing.empty()) return 0;
    PeerConnection peer = KOV_TRY(connect_peer(address, BULK_READ_LIMIT, context));
    uint64_t stored = 0;
    KOV_TRY(fetch_all(missing, MAX_TEXTS_PER_MESSAGE, [&](const auto& binds) -> Result<std::set<Bytes32>> {
        auto answer = KOV_TRY(ask_peer<msg::Texts>(peer.link, msg::GetTexts{binds}, "peer did not send texts"));
        std::set<Bytes32> arrived;
        for (const types::SealedText& text : answer.items) arrived.insert(text.bind);
        if (!arrived.empty()) stored += KOV_TRY(as_peer_failure(store.store_texts(std::move(answer.items))));
        return arrived;
    }));
    return stored;
}

Result<SyncOutcome> sync_chain_from_seed(std::string_view address, uint64_t empty_chain_from,
                                         node::ChainStoreApi& store, LinkContext& context) {
    // The caps come first, because the blocks are judged by them.
    ignore_failure(pull_traffic_caps(address, store, context));
    const auto dial = [&] { return connect_peer(address, BULK_READ_LIMIT, context); };
    const SyncOutcome outcome = KOV_TRY(sync_blocks(dial, empty_chain_from, store));
    pull_texts(address, store, context);
    ignore_failure(pull_mix_directory_from_peer(address, store.data_dir(), context));
    return outcome;
}

}  // namespace kov::net
