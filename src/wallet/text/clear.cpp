#include "wallet/text/clear.h"

#include <algorithm>
#include <set>

#include "base/hex.h"
#include "base/utf8.h"
#include "node/local_commit.h"
#include "node/text_bodies.h"
#include "node/text_removal.h"
#include "wallet/text/inbox.h"

namespace kov::wallet {
namespace {

using Reach = ClearPlan::Reach;

Result<std::optional<types::TextBind>> parse_bind(const std::optional<std::string>& text) {
    if (!text || trim(*text).empty()) return std::nullopt;
    const auto bind = array_from_hex<sizeof(types::TextBind)>(trim(*text));
    if (!bind) return fail("That message is not on the chain.");
    return bind;
}

Result<Reach> choose_reach(const ClearOrder& order, bool has_bind) {
    if (order.all) return Reach::EveryChat;
    if (!order.both && (order.how.empty() || order.how == "0")) {
        if (!has_bind && order.peer.empty()) return fail("Name the chat to hide.");
        return Reach::Local;
    }
    if (has_bind) return Reach::WholeChat;
    if (order.how != "00" && order.how != "0000") return fail("clear how must be 0, 00, or 0000");
    if (order.peer.empty()) return fail("Name the chat, or delete every message.");
    return order.how == "00" ? Reach::SentToPeer : Reach::WholeChat;
}

bool reaches(const ClearPlan& plan, const OpenedText& opened, bool is_outgoing) {
    if (plan.reach == Reach::EveryChat) return true;
    if (is_outgoing) return plan.peer == opened.to_address;
    return plan.reach == Reach::WholeChat && plan.peer == opened.return_address;
}

Error nothing_to_clear(const ClearPlan& plan) {
    if (plan.bind) return Error("That message is already gone.");
    return Error(plan.reach == Reach::EveryChat ? "No messages to delete."
                                                : "No messages in that chat can be deleted.");
}

struct Selection {
    std::vector<types::TextDrop> drops;
    /// Of each drop, whether it is for the receiver's copy.
    std::vector<bool> is_paired;

    void add(const types::TextDrop& drop, bool paired) {
        drops.push_back(drop);
        is_paired.push_back(paired);
    }
};

Selection select_copies(const node::NodeState& node, const WalletKeys& keys, const ClearPlan& plan) {
    std::vector<types::SealedText> entries = node::collect_chain_texts(node);
    if (plan.bind) std::erase_if(entries, [&](const types::SealedText& entry) { return entry.bind != *plan.bind; });

    Selection selection;
    read_texts(node, keys.material, entries, [&](const types::SealedText& text, const OpenedText* opened) {
        const bool is_outgoing = opened && opened->return_address == keys.payment_address;
        if (!opened || !reaches(plan, *opened, is_outgoing)) return;
        selection.add({text.bind, opened->drop_token}, false);
        const auto& pair = opened->pair;
        if (is_outgoing && plan.both && pair && pair->bind != text.bind) selection.add(*pair, true);
    });
    return selection;
}

}  // namespace

Result<ClearPlan> plan_clear(const ClearOrder& order) {
    const std::optional<types::TextBind> bind = KOV_TRY(parse_bind(order.bind));
    const Reach reach = KOV_TRY(choose_reach(order, bind.has_value()));
    return ClearPlan{reach, order.peer, bind, order.both};
}

Result<ClearReport> clear_texts(node::NodeState& node, const WalletKeys& keys, const ClearPlan& plan) {
    const Selection selection = select_copies(node, keys, plan);
    // A stranger can forge a pair, or reuse another text's bind, and one drop that is refused would sink the rest.
    const std::vector<bool> passes = node::which_drops_pass(node, selection.drops);

    ClearReport report;
    std::set<std::pair<types::TextBind, types::DropToken>> listed;
    std::vector<types::TextDrop> drops;
    for (std::size_t index = 0; index < passes.size(); ++index) {
        if (!passes[index]) continue;
        const types::TextDrop& drop = selection.drops[index];
        ++(selection.is_paired[index] ? report.paired : report.own);
        if (listed.emplace(drop.bind, drop.token).second) drops.push_back(drop);
    }
    if (drops.empty()) return fail(nothing_to_clear(plan));

    report.dropped = drops.size();
    report.height = KOV_TRY(node::append_drop_block(node, drops))->header().height;
    return report;
}

}  // namespace kov::wallet
