#include "base/hex.h"
#include "base/utf8.h"
#include "cli/commands/wallet.h"
#include "cli/output.h"

namespace kov::cli {
namespace {

constexpr Option<std::uint64_t> FAUCET_VALUE{
    .name = "value",
    .fallback = 1'000'000,
    .help = "Base units to ask for. The faucet always refuses: coins come from mining"};

constexpr Option<std::string> TO{.name = "to", .help = "The recipient's payment address"};
constexpr Option<std::uint64_t> SEND_VALUE{
    .name = "value", .fallback = 0, .help = "Amount to send. Ignored when --all is set"};
constexpr Option<bool> SEND_ALL{.name = "all",
                                .help = "Send as much as possible to --to. One base unit stays as change"};
constexpr Option<wallet::Invoice> INVOICE{
    .name = "invoice", .help = "Invoice number the recipient can read. It is not written on the chain"};

constexpr Option<std::uint64_t> BURN_VALUE{
    .name = "value", .fallback = 0, .help = "Amount to burn. Ignored when --all is set"};
constexpr Option<bool> BURN_ALL{.name = "all",
                                .help = "Burn as much as possible from every unspent note (leaves 0 balance)"};

constexpr std::size_t ADDRESS_CHARACTERS_SHOWN = 18;

std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (; count > 0; --count) {
        if (const auto character = first_code_point(text.substr(end))) end += character->length;
    }
    return text.substr(0, end);
}

void print_receipts(std::string_view slot, const wallet::Receipts& receipts, const wallet::Invoice& invoice) {
    for (const wallet::SpendReceipt& receipt : receipts) {
        print_line("send queued until the next mined block slot={} sent={} change={}", slot, receipt.amount,
                   receipt.change);
        print_line("receipt_nullifier={}", to_hex(receipt.nullifier));
        print_line("receipt_out_cm={}", to_hex(receipt.payee_cm));
        if (invoice) print_line("invoice={}", *invoice);
    }
}

Result<void> faucet(const Invocation& call) {
    if (call[FAUCET_VALUE] != 0) return fail("faucet refused. Coins come from mining.");
    return {};
}

Result<void> send(const Invocation& call) {
    const wallet::Invoice invoice = KOV_TRY(wallet::check_invoice_text(call[INVOICE]));
    if (!call[SEND_ALL] && call[SEND_VALUE] == 0) return fail("send needs --value N or --all");
    auto payer = KOV_TRY(wallet::sync_for_spending(call.data, call.wallet, call[WALLET_PASS], open_folder_node));
    const std::string to = call[TO];
    if (!call[SEND_ALL]) return send_and_report(payer, call.wallet, to, call[SEND_VALUE], invoice);

    const auto receipts = KOV_TRY(wallet::wallet_send_all(payer, to, invoice));
    print_receipts(call.wallet, receipts, invoice);
    print_line("send all ok slot={} to_prefix={} sent={} rounds={}", call.wallet,
               first_characters(to, ADDRESS_CHARACTERS_SHOWN), wallet::total_amount(receipts), receipts.size());
    return {};
}

Result<void> burn(const Invocation& call) {
    const bool all = call[BURN_ALL];
    if (!all && call[BURN_VALUE] == 0) return fail("burn needs --value N or --all");
    auto payer = KOV_TRY(wallet::sync_for_spending(call.data, call.wallet, call[WALLET_PASS], open_folder_node));
    const auto receipts = KOV_TRY(all ? wallet::wallet_burn_all(payer) : wallet::wallet_burn(payer, call[BURN_VALUE]));
    for (const wallet::SpendReceipt& receipt : receipts) {
        print_line("burn queued until the next mined block slot={} burned={} change={}", call.wallet, receipt.amount,
                   receipt.change);
    }
    if (all) {
        print_line("burn all ok slot={} burned={} rounds={} (uncapped dead sink)", call.wallet,
                   wallet::total_amount(receipts), receipts.size());
    }
    return {};
}

}  // namespace

Result<void> send_and_report(wallet::SyncedWallet& payer, std::string_view slot, std::string_view to,
                             std::uint64_t amount, const wallet::Invoice& invoice) {
    const auto receipts = KOV_TRY(wallet::wallet_send_chunked(payer, to, amount, invoice));
    print_receipts(slot, receipts, invoice);
    if (receipts.size() > 1) {
        print_line("send chunked ok slot={} sent={} chunks={} balance={}", slot, amount, receipts.size(),
                   payer.scanner.holdings().balance);
    }
    return {};
}

Command wallet_faucet_command() {
    return {.name = "faucet",
            .about = "Lab faucet: mint value + scannable hybrid note on chain",
            .options = {WALLET_PASS, FAUCET_VALUE},
            .run = faucet};
}

Command wallet_send_command() {
    return {.name = "send",
            .about = "Send coins to a payment address",
            .options = {WALLET_PASS, TO, SEND_VALUE, SEND_ALL, INVOICE},
            .run = send};
}

Command wallet_burn_command() {
    return {.name = "burn",
            .about = "Burn value: send to a one-time unspendable sink (key discarded)",
            .options = {WALLET_PASS, BURN_VALUE, BURN_ALL},
            .run = burn};
}

}  // namespace kov::cli
