#include "wallet/payment.h"

#include <functional>

#include "base/arithmetic.h"
#include "base/thread.h"
#include "node/consensus/verified.h"
#include "node/spend_queue.h"
#include "spend/prove.h"
#include "wallet/spend_plan.h"
#include "wallet/spend_tx.h"

namespace kov::wallet {
namespace {

constexpr std::string_view BURN_MEMO = "kov-burn";

/// The chain must be read after the mempool. Else a spend that was mined between the two reads is in neither, and its
/// note is picked again. A chain that does not read is reported when the spends are queued.
node::NextBlock foresee_next_block(node::NodeState& node) {
    ignore_failure(node::resync_from_store(node));
    return node::next_block(node);
}

/// The wallet at one moment. The next block is foreseen once, so that the plan and every proof agree on its day.
class Spender {
public:
    explicit Spender(SyncedWallet& wallet) : wallet_(wallet), next_(foresee_next_block(wallet.node)) {
        wallet.catch_up();
    }

    Purse purse() const {
        const node::TxMempool& mempool = wallet_.node.mempool;
        return {
            .notes = wallet_.scanner.notes(),
            .is_queued = [&mempool](const WalletNote& note) { return mempool.holds_nullifier(note.nullifier); },
            .day = next_.day_index,
            .rate = node::envelope_rate(next_.mode),
            .rail_left = wallet_.rails().left(),
            .queue_room = node::spend_queue_room(wallet_.node, next_),
        };
    }

    /// `payee` is asked once for each spend. The node verifies the proofs as it takes them.
    Result<Receipts> carry_out(const SpendPlan& plan, const std::function<Payee()>& payee) {
        std::vector<types::Tx> txs;
        Receipts receipts;
        for (const auto& [note, amount] : plan) {
            types::Tx tx = KOV_TRY(
                build_spend_tx(wallet_.keys.material, *note, amount, payee(), wallet_.node.view.note_tree(), next_));
            receipts.push_back({amount, note->value - amount, note->nullifier, tx.outputs.front().cm});
            txs.push_back(std::move(tx));
        }
        if (!txs.empty()) KOV_TRY(node::submit_txs_to_mempool(wallet_.node, std::move(txs)));
        return receipts;
    }

private:
    SyncedWallet& wallet_;
    node::NextBlock next_;
};

Result<Payee> read_payee(std::string_view address, const Invoice& invoice) {
    types::PaymentAddress parsed = KOV_TRY(types::parse_payment_address(address));
    return Payee{std::move(parsed), invoice ? build_invoice_memo(*invoice) : Bytes()};
}

Payee new_sink() {
    return {payment_address_of(throwaway_wallet_keys()), to_bytes(bytes_of(BURN_MEMO))};
}

}  // namespace

std::uint64_t total_amount(std::span<const SpendReceipt> receipts) {
    std::uint64_t total = 0;
    for (const SpendReceipt& receipt : receipts) total = saturating_add(total, receipt.amount);
    return total;
}

Result<Receipts> wallet_send_chunked(SyncedWallet& wallet, std::string_view to, std::uint64_t amount,
                                     const Invoice& invoice) {
    Spender spender(wallet);
    const Purse purse = spender.purse();
    KOV_TRY(check_send_amount(purse, amount));
    Payee payee = KOV_TRY(read_payee(to, invoice));
    const SpendPlan plan = KOV_TRY(plan_send(purse, amount));
    return spender.carry_out(plan, [&payee] { return payee; });
}

Result<Receipts> wallet_send_all(SyncedWallet& wallet, std::string_view to, const Invoice& invoice) {
    Spender spender(wallet);
    const SpendPlan plan = KOV_TRY(plan_send_all(spender.purse()));
    if (plan.empty()) return Receipts();
    Payee payee = KOV_TRY(read_payee(to, invoice));
    return spender.carry_out(plan, [&payee] { return payee; });
}

Result<Receipts> wallet_burn(SyncedWallet& wallet, std::uint64_t amount) {
    Spender spender(wallet);
    const SpendPlan plan = KOV_TRY(plan_burn(spender.purse(), amount));
    return spender.carry_out(plan, new_sink);
}

Result<Receipts> wallet_burn_all(SyncedWallet& wallet) {
    Spender spender(wallet);
    const SpendPlan plan = KOV_TRY(plan_burn_all(spender.purse()));
    return spender.carry_out(plan, new_sink);
}

Result<SyncedWallet> sync_for_spending(const Path& data, std::string_view slot, const SecretText& password,
                                       const NodeOpener& open_node) {
    // Without this thread the first proof builds the circuit itself, so a failure to start it costs only time.
    const auto preparing = start_thread([](const std::stop_token&) { spend::prepare_spend_prover(); });
    return wallet_sync_notes(data, slot, password, open_node);
}

}  // namespace kov::wallet
