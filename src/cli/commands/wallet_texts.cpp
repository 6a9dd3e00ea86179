#include "base/arithmetic.h"
#include "base/hex.h"
#include "base/json/value.h"
#include "base/utf8.h"
#include "cli/commands/wallet.h"
#include "cli/output.h"
#include "miner/economy.h"
#include "node/next_block.h"
#include "wallet/account.h"
#include "wallet/slots.h"
#include "wallet/text/clear.h"
#include "wallet/text/inbox.h"
#include "wallet/text/keep_timer.h"
#include "wallet/text/send.h"

namespace kov::cli {
namespace {

using OptionalText = Option<std::optional<std::string>>;
using OptionalPath = Option<std::optional<Path>>;

constexpr Option<std::vector<std::string>> TO{
    .name = "to", .help = "Repeat for a group. Each person still gets their own sealed copy"};
constexpr Option<std::string> TEXT{.name = "text", .fallback = "", .help = "The message"};
constexpr OptionalPath PICTURE{
    .name = "picture", .help = "JPEG already shrunk to the live picture size. The desk does that before this runs"};
constexpr OptionalPath VIDEO{.name = "video",
                             .help = "MP4 or WebM already 2 MB or less. The desk checks that before this runs"};
constexpr OptionalPath ATTACHED_FILE{
    .name = "file", .help = "JPEG or PDF in the picture size class, or a zip in the video size class (2 MB at launch)"};
constexpr OptionalText GROUP{
    .name = "group", .help = "Existing group id (64 hex). Omit to open a new group when --to is used more than once"};
constexpr OptionalText TITLE{.name = "title", .help = "Name for a new group"};
constexpr OptionalText KEEP{.name = "keep",
                            .help =
                                "Timer for this message only. One of 5m 10m 1h 2h 12h 1d 2d 3d 7d 14d 1mo 2mo 3mo "
                                "4mo 5mo 6mo 10mo 12mo 2y. Omit to use the wallet setting. The setting defaults to "
                                "14d"};

constexpr OptionalText SET{.name = "set",
                           .help = "One of 5m 10m 1h 2h 12h 1d 2d 3d 7d 14d 1mo 2mo 3mo 4mo 5mo 6mo 10mo 12mo 2y"};

constexpr Option<std::string> PEER{
    .name = "peer", .fallback = "", .help = "Their receive address. Empty when --all is set"};
constexpr Option<std::string> HOW{.name = "how",
                                  .fallback = "",
                                  .help =
                                      "0 does not touch the chain. 00 deletes what this wallet sent. 0000 deletes "
                                      "every copy this wallet can open in that chat"};
constexpr OptionalText BIND{.name = "bind", .help = "One message. Hex bind from the inbox row"};
constexpr Option<bool> ALL{.name = "all", .help = "Every message this wallet can open"};
constexpr Option<bool> BOTH{.name = "both",
                            .help = "Also remove the other wallet's copy, when this message was sealed with both"};

constexpr std::string_view FEE_INVOICE = "media-fee";

Result<wallet::WalletKeys> open_own_wallet(const Invocation& call) {
    return wallet::open_wallet(call.data, call.wallet, call[WALLET_PASS]);
}

/// Nothing when no fee is due.
Result<std::optional<std::string>> fee_payee(const Path& data, std::uint64_t rate) {
    if (rate == 0) return std::nullopt;
    const types::Economy economy = KOV_TRY(miner::load_economy(data));
    if (!types::looks_like_payment_address(economy.sealer_address)) {
        return fail("a media fee is due ({}) but no sealer address is set. Fees pay the durable node.",
                    types::format_fee_amount(rate));
    }
    return std::string(trim(economy.sealer_address));
}

Result<void> wallet_text_send(const Invocation& call) {
    const wallet::TextOrder order{call[TO],    call[TEXT],  call[PICTURE], call[VIDEO], call[ATTACHED_FILE],
                                  call[GROUP], call[TITLE], call[KEEP]};
    KOV_TRY(wallet::check_text_order(order));
    node::NodeState node = KOV_TRY(open_folder_node(call.data));
    const wallet::TextDraft draft = KOV_TRY(wallet::draft_text(order, node, call.wallet));
    const std::optional<std::string> payee = KOV_TRY(fee_payee(call.data, draft.fee_rate));
    wallet::WalletKeys keys = KOV_TRY(open_own_wallet(call));
    wallet::SyncedWallet sender{std::move(keys), std::move(node)};
    wallet::SealedMessage message = KOV_TRY(wallet::seal_draft(order, draft, sender.node, call.wallet, sender.keys));

    if (payee) {
        const std::uint64_t fee = saturating_mul(draft.fee_rate, order.to.size());
        KOV_TRY(send_and_report(sender, call.wallet, *payee, fee, std::string(FEE_INVOICE)));
    }
    KOV_TRY(wallet::record_group(order, message, call.data, call.wallet));
    if (!all_zero(message.group_id)) print_line("group={}", to_hex(message.group_id));
    KOV_TRY(wallet::post_texts(sender.node, std::move(message.texts)));
    print_line(payee ? fmt::format("text sent fee={}", draft.fee_rate) : "text sent");
    return {};
}

Result<void> wallet_keep(const Invocation& call) {
    KOV_TRY(open_own_wallet(call));
    const std::optional<std::string> name = call[SET];
    if (name) KOV_TRY(wallet::set_text_keep_timer(call.data, call.wallet, *name));
    print_line("keep {}slot={} keep={}", name ? "set " : "", call.wallet,
               wallet::load_text_keep_timer(call.data, call.wallet).name);
    return {};
}

std::string hex_unless_zero(ByteView bytes) {
    return all_zero(bytes) ? "" : to_hex(bytes);
}

void print_text_row(const types::SealedText& text, const wallet::OpenedText& opened, std::string_view own_address) {
    const bool is_outgoing = opened.return_address == own_address;
    const std::string group = hex_unless_zero(opened.group_id);
    const std::string& correspondent = is_outgoing ? opened.to_address : opened.return_address;
    json::Object row{
        {"bind", to_hex(text.bind)},
        {"body", opened.text},
        {"delete_at", types::text_end_time(text).value_or(0)},
        {"dir", is_outgoing ? "out" : "in"},
        {"file_name", opened.file_name},
        {"from", opened.return_address},
        {"group", group},
        {"keep_secs", text.keep_secs},
        {"pair", opened.pair.has_value()},
        {"peer", group.empty() ? correspondent : "g:" + group},
        {"reply_bind", hex_unless_zero(opened.reply_bind)},
        {"reply_quote", opened.reply_quote},
        {"sent_at", text.sent_at},
    };
    // A list of initialisers would copy these, and they can be very long.
    row["file"] = to_hex(opened.file);
    row["picture"] = to_hex(opened.picture);
    row["video"] = to_hex(opened.video);
    print_line("TEXT_ROW={}", json::to_compact(row));
}

void print_chat_row(const wallet::ChatLine& line, std::uint64_t keep_secs, std::string_view own_address) {
    types::SealedText text;
    text.bind = line.bind;
    text.expires_at = line.expires_at;
    text.keep_secs = keep_secs;
    wallet::OpenedText opened;
    opened.return_address = line.peer;
    opened.text = line.text;
    print_text_row(text, opened, own_address);
}

Result<void> wallet_inbox(const Invocation& call) {
    wallet::purge_wallet_state_files(call.data, call.wallet);
    const wallet::WalletKeys keys = KOV_TRY(open_own_wallet(call));
    node::NodeState node = KOV_TRY(open_folder_node(call.data));
    const wallet::InboxListener printer{
        .on_text = [&](const auto& text, const auto& opened) { print_text_row(text, opened, keys.payment_address); },
        .on_line = [&](const auto& line, auto keep_secs) { print_chat_row(line, keep_secs, keys.payment_address); },
    };
    const UnixTime now = KOV_TRY(wallet::read_inbox(node, call.wallet, keys, printer));
    print_line("TEXT_META={}",
               json::to_compact(json::Object{{"chain_time", node::chain_time(node.view)}, {"now", now}}));

    for (const auto& group : wallet::load_groups(call.data, call.wallet).value_or(std::vector<wallet::GroupRec>())) {
        if (group.hidden) continue;
        const json::Object row{{"id", group.id_hex}, {"members", group.members}, {"title", group.title}};
        print_line("GROUP_ROW={}", json::to_compact(row));
    }
    return {};
}

Result<void> wallet_clear(const Invocation& call) {
    const wallet::WalletKeys keys = KOV_TRY(open_own_wallet(call));
    const wallet::ClearPlan plan =
        KOV_TRY(wallet::plan_clear({call[PEER], call[HOW], call[BIND], call[ALL], call[BOTH]}));
    if (plan.reach == wallet::ClearPlan::Reach::Local) {
        wallet::hide_texts_locally(call.data, call.wallet);
        print_line("clear ok how=0 {}=0 chain=0", plan.bind ? "dumped" : "hidden");
        return {};
    }
    node::NodeState node = KOV_TRY(open_folder_node(call.data));
    const wallet::ClearReport report = KOV_TRY(wallet::clear_texts(node, keys, plan));
    wallet::hide_texts_locally(call.data, call.wallet);
    print_line("clear ok how={} dropped={} paired={} own={} height={}", call[HOW], report.dropped, report.paired,
               report.own, report.height);
    return {};
}

}  // namespace

Command wallet_text_command() {
    return {.name = "text",
            .about = "Send a private line. No coins move. Only the recipient can open it",
            .options = {WALLET_PASS, TO, TEXT, PICTURE, VIDEO, ATTACHED_FILE, GROUP, TITLE, KEEP},
            .run = wallet_text_send};
}

Command wallet_keep_command() {
    return {.name = "keep",
            .about = "Set or show the message timer. Default is 14d. Longest is 2y",
            .options = {WALLET_PASS, SET},
            .run = wallet_keep};
}

Command wallet_inbox_command() {
    return {.name = "inbox",
            .about = "Read lines from the chain. Nothing is kept on this wallet",
            .options = {WALLET_PASS},
            .run = wallet_inbox};
}

Command wallet_clear_command() {
    return {.name = "clear",
            .about = "Delete copies this wallet can open. One line, one chat, or every chat",
            .options = {WALLET_PASS, PEER, HOW, BIND, ALL, BOTH},
            .run = wallet_clear};
}

}  // namespace kov::cli
