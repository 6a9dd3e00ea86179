#include "wallet/payment.h"

#include <gtest/gtest.h>

#include "node/spend_queue.h"
#include "pinned.h"
#include "support/chain_maker.h"
#include "support/fakes.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "vault/lockout.h"
#include "wallet/note.h"
#include "wallet/slots.h"
#include "wallet/watch.h"

namespace kov::wallet {
namespace {

using test::must;
using test::outcome;

constexpr UnixTime ORIGIN = 1'700'000'000;
constexpr std::uint64_t DAY = 86'400;
constexpr std::uint64_t LONGEST_GAP = 600;

/// A folder with one block, mined by Alice, and a clock that the test moves.
class OneBlock : public testing::Test {
protected:
    OneBlock() { mine(alice, 0); }

    void mine(const WalletKeys& payee, std::uint64_t after_seconds = 60) {
        clock.advance(after_seconds);
        test::mine_block(miner, payment_address_of(payee.material));
    }

    SyncedWallet sync(const WalletKeys& keys) const {
        SyncedWallet wallet{keys, must(open_node(folder.path()))};
        wallet.catch_up();
        return wallet;
    }

    std::string send(const WalletKeys& from, const WalletKeys& to, std::uint64_t amount) const {
        SyncedWallet wallet = sync(from);
        return outcome(wallet_send_chunked(wallet, to.payment_address, amount, {}));
    }

    std::uint64_t balance(const WalletKeys& keys) const { return sync(keys).scanner.holdings().balance; }

    const test::TempFolder folder;
    test::FakeClock clock{ORIGIN};
    const NodeOpener open_node = [this](const Path& data) {
        return node::open_node_in_folder(data, {.clock = &clock});
    };
    node::NodeState miner = must(open_node(folder.path()));
    const WalletKeys& alice = test::miner_wallet();
    const WalletKeys bob = derive_wallet_key_set(pinned::SEED);
};

using Payment = OneBlock;

TEST_F(Payment, PassesOverANoteWhoseSpendWasMinedWhileTheFolderWasBeingOpened) {
    mine(alice);
    ASSERT_EQ(send(alice, bob, 1000), "ok");
    SyncedWallet opening = sync(alice);
    mine(bob);
    node::load_mempool_json(opening.node);
    EXPECT_EQ(outcome(wallet_send_chunked(opening, bob.payment_address, 1000, {})), "ok");
}

TEST_F(Payment, IsMadeForTheDayOfTheNextBlock) {
    ASSERT_EQ(send(alice, bob, 1000), "ok");
    while (clock.now() + LONGEST_GAP < ORIGIN + DAY) mine(alice, LONGEST_GAP);
    clock.advance(LONGEST_GAP - 1);
    EXPECT_EQ(send(bob, alice, 100), "this note cannot send that much today: OverCap { allowed: 0, asked: 100 }");
    EXPECT_EQ(send(alice, bob, 500'000'000), "send chunk limit (8). Consolidate notes or send a smaller amount.")
        << "the day's last block cannot carry ten chunks";

    clock.advance(1);
    ASSERT_EQ(miner.view.tip()->header().day_index, 0);
    EXPECT_EQ(send(bob, alice, 100), "ok");
    mine(alice);
    EXPECT_EQ(balance(bob), 900U);
}

TEST_F(Payment, TheQueueHasRoomForAHundredBlocksOfSpends) {
    ASSERT_EQ(send(alice, bob, 1000), "ok");
    const SyncedWallet wallet = sync(alice);
    EXPECT_EQ(node::spend_queue_room(wallet.node, node::next_block(wallet.node)), 799U);
}

TEST_F(Payment, SentWhileABlockIsMinedArrivesWithTheNext) {
    clock.advance(60);
    const node::NextBlock next = node::next_block(miner);
    node::MinedWork work = test::find_work(miner.view, next, miner.authority, test::miner_address());
    ASSERT_EQ(send(alice, bob, 1000), "ok");
    must(node::commit_mined_block(miner, next, std::move(work)));
    EXPECT_EQ(balance(bob), 0U);

    mine(alice);
    EXPECT_EQ(balance(bob), 1000U);
}

TEST_F(Payment, ChangeCarriesTheDaysCapAndCanBeSpentAgain) {
    const WalletKeys stranger = derive_wallet_key_set(WalletSeed());
    ASSERT_EQ(send(alice, bob, 30'000'000), "ok");
    mine(stranger);
    EXPECT_EQ(send(alice, bob, 20'000'001),
              "this note cannot send that much today: OverCap { allowed: 20000000, asked: 20000001 }");
    ASSERT_EQ(send(alice, bob, 20'000'000), "ok");
    mine(stranger);
    EXPECT_EQ(balance(alice), 450'000'000U);
    EXPECT_EQ(balance(bob), 50'000'000U);
}

TEST_F(Payment, ToOneselfKeepsTheChangeSecond) {
    SyncedWallet wallet = sync(alice);
    must(wallet_send_chunked(wallet, alice.payment_address, 7, "mine"));
    const auto& outputs = wallet.node.mempool.txs_by_priority().at(0)->outputs;
    EXPECT_EQ(text_of(open_note_for_wallet(alice.material, outputs.at(0)).value().memo), "INV1:mine");
    EXPECT_EQ(text_of(open_note_for_wallet(alice.material, outputs.at(1)).value().memo), "change");
}

TEST_F(Payment, QueuesNothingWhenAnotherProcessHasTakenOneOfItsNotes) {
    mine(alice);
    SyncedWallet slow = sync(alice);
    ASSERT_EQ(send(alice, bob, 1), "ok");
    EXPECT_EQ(outcome(wallet_burn_all(slow)), "nullifier conflict");
    EXPECT_EQ(sync(alice).node.mempool.size(), 1U);
}

class Watch : public OneBlock {
protected:
    Watch() { must(write_keystore(keystore, pinned::KEYSTORE)); }

    ArrivalWatch start() const { return must(ArrivalWatch::start(folder.path(), "bob", pinned::PASSWORD, open_node)); }

    const Path keystore = must(keystore_path(folder.path(), "bob"));
    const Path lockout = keystore.parent_path() / "unlock.json";
};

TEST_F(Watch, AnnouncesWhatIsNewOnceAndLate) {
    mine(bob);
    ArrivalWatch watch = start();
    mine(alice);
    EXPECT_FALSE(must(watch.poll()));

    mine(bob);
    mine(bob);
    test::FakeClock waited(0);
    std::vector<WatchEvent> events;
    wallet_watch(watch, 100, waited, [&events](WatchEvent event) {
        events.push_back(event);
        return events.size() < 2;
    });
    EXPECT_EQ(events, (std::vector{WatchEvent::ready, WatchEvent::arrived}));
    EXPECT_GE(waited.now(), 108U);
    EXPECT_LE(waited.now(), 160U);
    EXPECT_FALSE(must(watch.poll()));
}

TEST_F(Watch, TriesAChangedKeystoreOnceItMayAndMissesNothingMeanwhile) {
    ArrivalWatch watch = start();
    vault::save_unlock_state(lockout, {.fails = 1, .locked_until = 99'999'999'999, .recent = {}});
    EXPECT_EQ(outcome(watch.poll()), "ok") << "an unchanged keystore is not opened again";

    must(write_keystore(keystore, must(seal_keystore(bob, pinned::PASSWORD))));
    mine(bob);
    EXPECT_EQ(outcome(watch.poll()), "locked until 99999999999");
    std::filesystem::remove(lockout);
    EXPECT_TRUE(must(watch.poll()));

    must(write_keystore(keystore, must(seal_keystore(bob, SecretText("changed")))));
    EXPECT_EQ(outcome(watch.poll()), "wrong passphrase or corrupt keystore");
    EXPECT_TRUE(std::filesystem::remove(lockout));
    EXPECT_EQ(outcome(watch.poll()), "wrong passphrase or corrupt keystore");
    EXPECT_FALSE(std::filesystem::exists(lockout)) << "the old password was tried again";
}

}  // namespace
}  // namespace kov::wallet
