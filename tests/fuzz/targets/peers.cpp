// A forger's messages, taken by admission alone, by a listener, and by a node that syncs from the forger.

#include <thread>

#include "base/json/json.h"
#include "fuzz/forger.h"
#include "fuzz/loopback.h"
#include "net/peer_answers.h"
#include "net/peer_link.h"
#include "net/sync.h"
#include "node/consensus/verified.h"
#include "node/governance/traffic_schedule.h"
#include "node/node_state.h"
#include "node/text_bodies.h"
#include "support/chain_maker.h"
#include "support/folder_files.h"
#include "wallet/scan.h"

namespace kov::fuzz {
namespace {

using net::PeerMsg;
using node::ChainView;
using test::must;
namespace msg = net::msg;

constexpr types::ChainNet NET = types::ChainNet::Lab;
constexpr size_t MAX_SCRIPT_BYTES = 12'000;

std::vector<types::Block> blocks_of(PeerMsg message) {
    if (auto* push = std::get_if<msg::NewBlock>(&message)) return {std::move(push->block)};
    if (auto* batch = std::get_if<msg::Blocks>(&message)) return std::move(batch->blocks);
    return {};
}

/// However a view came by its blocks, it must equal one that has read them back from their text.
void check_replay(const ChainView& view) {
    ChainView replayed = base_chain();
    const auto fork = std::ranges::mismatch(replayed.blocks(), view.blocks());
    replayed.rewind(fork.in1 - replayed.blocks().begin());
    for (const node::SharedBlock& block : view.blocks().subspan(replayed.height())) {
        const std::string text = json::to_compact(block->block());
        must(replayed.append(node::share_block(must(json::parse<types::Block>(bytes_of(text)))),
                             node::AdmissionRules::for_stored_blocks(NET), base_clock().now()));
        const types::BlockHeader& header = block->header();
        for (const types::Tx& tx : block->block().transactions) {
            if (tx.inputs.empty()) continue;
            must(node::check_tx_spend_proof(tx, header.day_index, node::envelope_rate(header.mode)));
        }
    }
    ensure(replayed.tip_id() == view.tip_id() && replayed.nullifiers() == view.nullifiers() &&
               replayed.sealers() == view.sealers() && replayed.mint_count() == view.mint_count(),
           "an admitted chain replays differently");
    ensure(view.note_tree().root() == view.tip()->header().state_root, "the note tree is not the tip's");
    // Only one spend has a proof.
    ensure(view.nullifiers().size() <= 1, "a spend without a proof is admitted");
    ensure(view.note_tree().size() <= 2 * (view.mint_count() + view.nullifiers().size()), "notes come from nowhere");
}

bool admit(ByteView script) {
    ChainView view = base_chain();
    bool admitted = false;
    for (PeerMsg& message : forge_messages(script)) {
        for (const node::SharedBlock& block : node::share_blocks(blocks_of(std::move(message)))) {
            ignore_failure(node::check_side_block(*block));
            const uint64_t fork_height = std::min(block->height() - 1, view.height());
            admitted = view.switch_branch(fork_height, {&block, 1}, {}, base_clock().now()).has_value();
        }
    }
    check_replay(view);
    if (admitted) wallet::NoteScanner().update(test::miner_wallet().material, view.blocks().last(1));
    return admitted;
}

/// Nothing that a peer sends may keep a folder from opening or working. Tells whether the peer has changed anything.
bool check_folder(node::ChainStore& store) {
    const auto held = store.blocks_from_height(0, node::ChainStore::NO_LIMIT);
    node::NodeState node = must(node::open_node(store.data_dir(), NET, {.clock = &base_clock()}));
    ensure(node.view.tip_id() == held.back()->id(), "a folder reopens with another tip");
    must(store.check_chain());
    must(node::effective_traffic_caps(node.governor()));
    const std::vector<types::TextBind> binds = node.text_store().list_body_binds();
    for (const types::TextBind& bind : binds) {
        ensure(node::body_matches_hash(node.text_store().load_body(bind).value()),
               "a stored body is not the named one");
    }
    node::collect_chain_texts_with_bodies(node);
    return node.view.tip_id() != base_chain().tip_id() || binds.size() != 1 || store.traffic_schedule();
}

net::LinkContext& context() {
    static net::LinkContext context;
    return context;
}

bool listen(ByteView script) {
    std::vector<PeerMsg> messages = forge_messages(script);
    if (messages.empty()) return false;
    const BaseFolder data;
    node::ChainStore store(data.path(), NET, base_clock());
    net::SharedHsInbox inbox;
    for (PeerMsg& message : messages) {
        const auto answer = net::answer_peer_msg(std::move(message), {store, &inbox, {}, context()});
        if (!answer) break;
        if (*answer) must(net::peer_msg_from_json_bytes(bytes_of(**answer)));
    }
    return check_folder(store);
}

/// A seed that greets with the script's Hello, and answers each request with the first unused message of the kind that
/// is due, or with the script's last when there is none.
class ScriptedSeed {
public:
    explicit ScriptedSeed(std::vector<PeerMsg> script) : script_(std::move(script)) {
        if (const auto hello = take<msg::Hello>()) hello_ = *hello;
    }

    void serve(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            auto socket = must(loopback_listener().accept(std::chrono::milliseconds(1)));
            if (!socket) continue;
            auto link = net::accept_link(*std::move(socket), context(), {}, {}, PATIENCE);
            for (std::optional next = hello_; link && next && net::send_peer_msg(*link, *next);) {
                const auto request = net::recv_peer_msg(*link);
                next = request ? answer(*request) : std::nullopt;
            }
        }
    }

private:
    template <class Message>
    std::optional<PeerMsg> take() {
        const auto found = std::ranges::find(script_, PeerMsg(Message{}).index(), &PeerMsg::index);
        if (found == script_.end()) return std::nullopt;
        PeerMsg message = std::move(*found);
        script_.erase(found);
        return message;
    }

    std::optional<PeerMsg> answer(const PeerMsg& request) {
        std::optional<PeerMsg> due;
        if (std::holds_alternative<msg::GetTrafficCaps>(request)) due = take<msg::TrafficCaps>();
        if (std::holds_alternative<msg::GetTextPacks>(request)) due = take<msg::TextPacks>();
        if (std::holds_alternative<msg::GetTexts>(request)) due = take<msg::Texts>();
        if (std::holds_alternative<msg::GetMixDir>(request)) due = take<msg::MixDir>();
        if (const auto* range = std::get_if<msg::GetBlocks>(&request)) due = blocks_from(range->from_height);
        return due || script_.empty() ? due : script_.back();
    }

    /// The script's blocks that start there, or else the base chain's.
    std::optional<PeerMsg> blocks_from(uint64_t height) {
        for (const PeerMsg& message : script_) {
            std::vector<types::Block> blocks = blocks_of(message);
            std::erase_if(blocks, [&](const types::Block& block) { return block.header.height < height; });
            if (!blocks.empty() && blocks.front().header.height == height) return msg::Blocks{std::move(blocks)};
        }
        if (height - 1 >= base_chain().height()) return std::nullopt;
        return msg::Blocks{{base_chain().blocks()[height - 1]->block()}};
    }

    std::vector<PeerMsg> script_;
    PeerMsg hello_;
};

bool sync(ByteView script) {
    std::vector<PeerMsg> messages = forge_messages(script);
    if (messages.empty()) return false;
    uint64_t top = base_chain().height();
    for (const PeerMsg& message : messages) {
        for (const types::Block& block : blocks_of(message)) top = std::max(top, block.header.height);
    }
    messages.push_back(msg::Hello{top});

    const BaseFolder data;
    node::ChainStore store(data.path(), NET, base_clock());
    const std::string address = loopback_listener().local_address().text();
    ScriptedSeed seed(std::move(messages));
    const std::jthread serving([&](const std::stop_token& stop) { seed.serve(stop); });
    ignore_failure(net::sync_chain_from_seed(address, 1, store, context()));
    return check_folder(store);
}

}  // namespace

extern const Target ADMISSION{"admission", admit, block_scripts, MAX_SCRIPT_BYTES, true};
extern const Target LISTENER{"listener", listen, peer_scripts, MAX_SCRIPT_BYTES, true};
extern const Target SYNC{"sync", sync, peer_scripts, MAX_SCRIPT_BYTES, true};

}  // namespace kov::fuzz
