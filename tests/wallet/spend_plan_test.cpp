#include "wallet/spend_plan.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "support/results.h"
#include "wallet/rails.h"

namespace kov::wallet {
namespace {

using spend::RATE_FULL;
using spend::RATE_TENTH;
using Notes = std::vector<WalletNote>;

constexpr std::uint32_t TODAY = 3;
constexpr std::uint64_t NO_LIMIT = ~std::uint64_t{0};

WalletNote queued(std::uint64_t value) {
    return {.value = value, .invoice = "queued"};
}

WalletNote spent(std::uint64_t value) {
    return {.value = value, .spent = BlockStamp{}};
}

WalletNote received_today(std::uint64_t value) {
    return {.value = value, .cap = {TODAY, value, value}};
}

Purse purse_of(const Notes& notes, std::uint64_t rate, std::uint64_t rail_left = NO_LIMIT) {
    return {notes, [](const WalletNote& note) { return note.invoice == "queued"; }, TODAY, rate, rail_left, NO_LIMIT};
}

/// "5 of #1" for a spend of 5 out of the second note; or the refusal.
std::string describe(const Result<SpendPlan>& plan, const Notes& notes) {
    if (!plan) return plan.error().message();
    std::vector<std::string> spends;
    for (const auto& [note, amount] : *plan) spends.push_back(fmt::format("{} of #{}", amount, note - notes.data()));
    return join(spends, ", ");
}

struct Case {
    Notes notes;
    std::uint64_t rate;
    std::uint64_t amount;
    std::string expected;
};

TEST(SpendPlan, Send) {
    const WalletNote change_of_today{.value = 9700, .cap = {TODAY, 10'000, 300}};
    const WalletNote received_yesterday{.value = 100, .cap = {TODAY - 1, 100, 100}};
    const Case cases[] = {
        {{{5}, {7}, {7}}, RATE_FULL, 4, "4 of #0"},
        {{{5}, {7}, {7}}, RATE_FULL, 5, "5 of #1"},
        {{spent(5), queued(6), {7}}, RATE_FULL, 4, "4 of #2"},
        {{change_of_today}, RATE_TENTH, 700, "700 of #0"},
        {{change_of_today, {90'000}},
         RATE_TENTH,
         701,
         "this note cannot send that much today: OverCap { allowed: 700, asked: 701 }"},
        {{received_today(100)},
         RATE_FULL,
         1,
         "this note cannot send that much today: OverCap { allowed: 0, asked: 1 }"},
        {{received_yesterday}, RATE_TENTH, 10, "10 of #0"},

        {{{6}, {6}}, RATE_FULL, 10, "5 of #0, 5 of #1"},
        {{{2}, {8}, {10}, {4}}, RATE_FULL, 12, "9 of #2, 3 of #3"},
        {{received_today(20), {10}, {10}, {10}}, RATE_FULL, 20, "9 of #1, 9 of #2, 2 of #3"},
        {{queued(900), {90}, {80}}, RATE_FULL, 100, "89 of #1, 11 of #2"},

        {{queued(900), {50}}, RATE_TENTH, 60, "nullifier conflict"},
        {{queued(6), {6}}, RATE_FULL, 10, "nullifier conflict"},
        {{{1}, {1}, {1}}, RATE_FULL, 1, "no spendable notes left (sent 0 of 1)"},
        {{{100}, {100}}, RATE_TENTH, 100, "no spendable notes left (sent 0 of 100)"},
        {{{6}, received_today(6)}, RATE_FULL, 10, "cannot form another send chunk (sent 0 of 10)"},
        {Notes(5000, {2}), RATE_FULL, 4097, "send chunk limit (4096). Consolidate notes or send a smaller amount."},
    };
    for (const auto& [notes, rate, amount, expected] : cases) {
        EXPECT_EQ(describe(plan_send(purse_of(notes, rate), amount), notes), expected);
    }
    EXPECT_EQ(test::must(plan_send(purse_of(Notes(5000, {2}), RATE_FULL), 4096)).size(), 4096U);
}

TEST(SpendPlan, AnAmountIsJudgedAgainstTheWholeWallet) {
    const Notes notes{{60}, spent(500), queued(40)};
    const auto verdict = [&](std::uint64_t amount) {
        return test::outcome(check_send_amount(purse_of(notes, RATE_FULL, 10), amount));
    };
    EXPECT_EQ(verdict(0), "value must be >= 1");
    EXPECT_EQ(verdict(101), "amount 101 exceeds wallet balance 100");
    EXPECT_EQ(verdict(100), "amount 100 would empty the note. A little has to stay.");
    EXPECT_EQ(
        verdict(11),
        "peer rail allowance left today is 10 (want 11). Burn/transfer a smaller amount, or wait for the next day "
        "index.");
    EXPECT_EQ(verdict(10), "ok");
}

TEST(SpendPlan, Burn) {
    const Case cases[] = {
        {{{100}}, RATE_FULL, 99, "99 of #0"},
        {{{100}}, RATE_TENTH, 99, "this note cannot burn that much today: OverCap { allowed: 10, asked: 99 }"},
        {{queued(100), {5}}, RATE_FULL, 9, "nullifier conflict"},
        {{{6}, {6}}, RATE_FULL, 6, "no unspent note covering 7 (balance=12). Faucet more or receive a larger note."},
        {{},
         RATE_FULL,
         NO_LIMIT,
         "no unspent note covering 18446744073709551615 (balance=0). Faucet more or receive a larger note."},
    };
    for (const auto& [notes, rate, amount, expected] : cases) {
        EXPECT_EQ(describe(plan_burn(purse_of(notes, rate, 0), amount), notes), expected);
    }
}

TEST(SpendPlan, AllTakesWhatEachNoteMayStillGive) {
    const Notes notes{{9}, {200}, queued(900), received_today(800), {500}, spent(700), {1}};
    EXPECT_EQ(describe(plan_send_all(purse_of(notes, RATE_TENTH)), notes), "50 of #4, 20 of #1");
    EXPECT_EQ(describe(plan_send_all(purse_of(notes, RATE_TENTH, 55)), notes), "50 of #4, 5 of #1");
    EXPECT_EQ(describe(plan_send_all(purse_of(notes, RATE_TENTH, 0)), notes), "");
    EXPECT_EQ(describe(plan_burn_all(purse_of(notes, RATE_FULL, 0)), notes), "499 of #4, 199 of #1, 8 of #0");
    EXPECT_EQ(test::outcome(plan_burn_all(purse_of(Notes(10'001, {2}), RATE_FULL))),
              "burn --all safety stop after 10001 rounds");
}

TEST(SpendPlan, HasNoMoreSpendsThanTheChainCanCarryInTime) {
    const Notes notes{{5}, {7}, {6}};
    Purse purse = purse_of(notes, RATE_FULL);
    purse.queue_room = 2;
    EXPECT_EQ(describe(plan_send(purse, 11), notes), "6 of #1, 5 of #2");
    EXPECT_EQ(describe(plan_send(purse, 12), notes),
              "send chunk limit (2). Consolidate notes or send a smaller amount.");
    EXPECT_EQ(describe(plan_send_all(purse), notes), "6 of #1, 5 of #2");
}

TEST(Rails, AreATenthOfTheLargerOfBalanceAndSnapshotLessWhatWasSent) {
    const types::OwnerTag owner{1};
    node::LedgerPolicy policy;
    EXPECT_EQ(rails_of(policy, owner, 1009).left(), 100U);
    EXPECT_EQ(rails_of(policy, owner, NO_LIMIT).left(), 1'844'674'407'370'955U);

    policy.snapshots[owner] = 1000;
    policy.spent[owner] = {.peer = 60, .market = 50};
    EXPECT_EQ(rails_of(policy, owner, 5).peer_left(), 40U);
    EXPECT_EQ(rails_of(policy, owner, 5).left(), 0U);
    EXPECT_EQ(rails_of(policy, owner, 2000).left(), 90U);
}

}  // namespace
}  // namespace kov::wallet
