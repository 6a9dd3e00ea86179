#include "wallet/scan.h"

#include <gtest/gtest.h>

#include "base/json/json.h"
#include "base/text.h"
#include "support/paper_chain.h"
#include "support/results.h"
#include "wallet/history.h"

namespace kov::wallet {
namespace {

using test::note_for;
using test::paper_spend;

/// "90@2-3" for a note of 90 that block 2 made and block 3 spent.
std::string describe(const NoteScanner& scanner) {
    std::vector<std::string> notes;
    for (const WalletNote& note : scanner.notes()) {
        notes.push_back(fmt::format("{}@{}", note.value, note.received.height));
        if (note.spent) notes.back() += fmt::format("-{}", note.spent->height);
    }
    return join(notes, " ");
}

/// Alice mines 100 and pays Bob 10; then she pays herself 5 out of the change, while Bob pays her 3.
class Scan : public testing::Test {
protected:
    Scan() {
        chain.add({mined, note_for(bob, 50)});
        chain.add({note_for(bob, 60)}, {first_payment});
        chain.add({note_for(bob, 70), note_for(alice, 30)},
                  {paper_spend(alice, change, note_for(alice, 5).output, note_for(alice, 85).output),
                   paper_spend(bob, paid, note_for(alice, 3, "INV1:tea").output, note_for(bob, 7).output)});
    }

    const WalletKeyMaterial alice = throwaway_wallet_keys();
    const WalletKeyMaterial bob = throwaway_wallet_keys();
    const CreatedNote mined = note_for(alice, 100);
    const CreatedNote paid = note_for(bob, 10);
    const CreatedNote change = note_for(alice, 90);
    const types::Tx first_payment = paper_spend(alice, mined, paid.output, change.output);
    test::PaperChain chain;
    NoteScanner scanner;
};

TEST_F(Scan, FindsPayoutsPaymentsAndChangeInTheOrderOfTheChain) {
    EXPECT_EQ(scanner.update(alice, chain.blocks), 6U);
    EXPECT_EQ(describe(scanner), "100@1-2 90@2-3 30@3 5@3 85@3 3@3");
    EXPECT_EQ(scanner.notes().back().invoice, "tea");
    const Holdings holdings = scanner.holdings();
    EXPECT_EQ(std::tuple(holdings.balance, holdings.unspent_notes, holdings.largest_note), std::tuple(123U, 4U, 85U));

    NoteScanner bobs;
    bobs.update(bob, chain.blocks);
    EXPECT_EQ(describe(bobs), "50@1 60@2 10@2-3 70@3 7@3");
}

TEST_F(Scan, BlockByBlockGivesWhatOneScanGives) {
    std::vector<std::size_t> arrivals;
    for (const std::size_t height : {0, 1, 2, 2, 3}) {
        arrivals.push_back(scanner.update(alice, std::span(chain.blocks).first(height)));
    }
    NoteScanner at_once;
    at_once.update(alice, chain.blocks);
    EXPECT_EQ(arrivals, (std::vector<std::size_t>{0, 1, 1, 0, 4}));
    EXPECT_TRUE(std::ranges::equal(scanner.notes(), at_once.notes()));
}

TEST_F(Scan, FollowsASwitchOfBranch) {
    scanner.update(alice, chain.blocks);
    test::PaperChain branch{{chain.blocks.front()}};
    branch.add({note_for(bob, 1)});
    branch.add({note_for(bob, 2)}, {first_payment});
    EXPECT_EQ(scanner.update(alice, branch.blocks), 0U) << "a note that only moved to another block is no arrival";
    EXPECT_EQ(describe(scanner), "100@1-3 90@3");

    scanner.update(alice, std::span(branch.blocks).first(2));
    EXPECT_EQ(describe(scanner), "100@1");
    EXPECT_EQ(scanner.update(alice, branch.blocks), 1U);
}

TEST_F(Scan, AForgedNoteIsNotCounted) {
    const CreatedNote real = note_for(alice, 1);
    NotePlaintext forged = real.plain;
    forged.value = 1'000'000'000'000'000'000;
    const auto output = test::must(seal_note(payment_address_of(alice), forged, real.output.cm));
    chain.add({note_for(bob, 80)}, {paper_spend(bob, note_for(bob, 9), output, note_for(bob, 8).output)});
    scanner.update(alice, chain.blocks);
    EXPECT_EQ(scanner.holdings().balance, 123U);
}

TEST_F(Scan, HistoryPutsTheNewestBlockFirst) {
    scanner.update(bob, chain.blocks);
    EXPECT_EQ(json::to_compact(wallet_history(scanner.notes().first(3))),
              R"([{"value":60,"spent":false,"height":2,"time":120,"spend_height":null,"spend_time":null},)"
              R"({"value":10,"spent":true,"height":2,"time":120,"spend_height":3,"spend_time":180},)"
              R"({"value":50,"spent":false,"height":1,"time":60,"spend_height":null,"spend_time":null}])");
}

}  // namespace
}  // namespace kov::wallet
