#include "net/peer_answers.h"

#include <algorithm>
#include <set>

#include "net/list_message.h"
#include "net/mix/directory_exchange.h"
#include "net/peer_link.h"

namespace kov::net {
namespace {

using Answer = std::optional<std::string>;
using Fit = ListMessage::Fit;

Answer status(bool ok, std::string detail) {
    return peer_msg_to_json(msg::Status{ok, std::move(detail)});
}

/// What `find` gives for the first `max_names` of `names`, in order and until the message is full. What fits no
/// message is passed over, and looked up only once however often it is named.
template <class Find>
Answer answer_lookups(const PeerMsg& empty, std::span<const Bytes32> names, size_t max_names, const Find& find) {
    ListMessage answer(empty);
    std::set<Bytes32> too_large;
    for (const Bytes32& name : names.first(std::min(names.size(), max_names))) {
        const auto found = too_large.contains(name) ? std::nullopt : find(name);
        const Fit fit = found ? answer.add(*found) : Fit::Added;
        if (fit == Fit::Full) break;
        if (fit == Fit::TooLarge) too_large.insert(name);
    }
    return std::move(answer).text();
}

class Responder {
public:
    explicit Responder(const PeerService& service) : service_(service), store_(service.store) {}

    Result<Answer> operator()(const msg::Hello& hello) const {
        KOV_TRY(check_hello(hello, service_.context));
        return std::nullopt;
    }

    Answer operator()(const msg::GetBlocks& request) const {
        const bool within_limit = request.limit >= 1 && request.limit <= MAX_BLOCKS_PER_MESSAGE;
        const size_t limit = within_limit ? request.limit : MAX_BLOCKS_PER_MESSAGE;
        ListMessage answer(msg::Blocks{});
        for (const node::SharedBlock& block : store_.blocks_from_height(request.from_height, limit)) {
            if (answer.add(block->block()) != Fit::Added) break;
        }
        return std::move(answer).text();
    }

    Answer operator()(msg::Blocks push) const {
        for (types::Block& block : push.blocks) {
            if (!store_.receive_block(std::move(block))) break;
        }
        return std::nullopt;
    }

    Answer operator()(msg::NewBlock push) const {
        const Result<void> received = store_.receive_block(std::move(push.block));
        return status(received.has_value(), received ? "" : received.error().message());
    }

    Answer operator()(const msg::Status&) const { return std::nullopt; }
    Answer operator()(const msg::Cover&) const { return std::nullopt; }

    /// One body at a time: all that a request may name would not fit in memory.
    Answer operator()(const msg::GetTexts& request) const {
        return answer_lookups(msg::Texts{}, request.binds, MAX_TEXTS_PER_MESSAGE, [&](const types::TextBind& bind) {
            std::vector<types::SealedText> bodies = store_.texts_for_binds({&bind, 1});
            return bodies.empty() ? std::nullopt : std::optional(std::move(bodies.front()));
        });
    }

    Answer operator()(msg::Texts push) const {
        if (push.items.size() > MAX_TEXTS_PER_MESSAGE) return status(false, "too many texts in one message");
        const Result<uint64_t> stored = store_.store_texts(std::move(push.items));
        return status(stored.has_value(), stored ? std::to_string(*stored) : stored.error().message());
    }

    Answer operator()(const msg::HsVote& vote) const {
        if (service_.inbox) service_.inbox->add(vote);
        return std::nullopt;
    }

    Answer operator()(const msg::HsNewView& new_view) const {
        if (service_.inbox) service_.inbox->add(new_view);
        return std::nullopt;
    }

    Answer operator()(const msg::GetMixDir&) const { return mix_directory_message(store_.data_dir()); }

    Answer operator()(msg::MixDir push) const {
        accept_mix_directory(store_.data_dir(), std::move(push));
        return std::nullopt;
    }

    Answer operator()(const msg::GetTrafficCaps&) const {
        return peer_msg_to_json(msg::TrafficCaps{store_.traffic_schedule().value_or(types::TrafficSchedule{})});
    }

    Answer operator()(const msg::TrafficCaps& push) const {
        ignore_failure(store_.accept_traffic_schedule(push.schedule));
        return std::nullopt;
    }

    Answer operator()(const msg::GetTextPacks& request) const {
        return answer_lookups(msg::TextPacks{}, request.roots, MAX_PACKS_PER_MESSAGE, [&](const types::Digest& root) {
            auto entries = store_.text_pack(root);
            return entries ? std::optional(RootedTextPack(root, *std::move(entries))) : std::nullopt;
        });
    }

    Answer operator()(msg::TextPacks push) const {
        // One walk over the chain, and not one for each of the hundred thousand packs that a message can name.
        const std::vector<types::Digest> missing = store_.missing_text_pack_roots();
        for (auto& [root, entries] : push.packs) {
            if (std::ranges::binary_search(missing, root))
                ignore_failure(store_.store_text_pack(root, std::move(entries)));
        }
        return std::nullopt;
    }

private:
    const PeerService& service_;
    node::ChainStoreApi& store_;
};

}  // namespace

Result<std::optional<std::string>> answer_peer_msg(PeerMsg message, const PeerService& service) {
    return std::visit([&](auto& content) -> Result<Answer> { return Responder(service)(std::move(content)); }, message);
}

}  // namespace kov::net
