#include "wallet/account.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "base/json/json.h"
#include "base/parallel.h"
#include "crypto/slh_dsa.h"
#include "pinned.h"
#include "platform/file_lock.h"
#include "platform/whole_file.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "vault/private_files.h"
#include "wallet/mesh.h"
#include "wallet/slots.h"
#include "wallet/two_path.h"

namespace kov::wallet {
namespace {

using test::must;
using test::outcome;
using testing::ElementsAre;

class Account : public testing::Test {
protected:
    Path plant(std::string_view slot) const {
        const Path path = must(keystore_path(data, slot));
        must(write_keystore(path, pinned::KEYSTORE));
        return path.parent_path();
    }

    std::vector<std::string> connected() const {
        std::vector<std::string> names;
        for (const auto& entry : must(load_mesh_registry(data)).wallets) names.push_back(entry.name);
        return names;
    }

    const test::TempFolder folder;
    const Path data = folder / "data";
    const WalletKeys keys = derive_wallet_key_set(pinned::SEED);
};

TEST_F(Account, SlotNamesMapToFolders) {
    EXPECT_EQ(must(wallet_dir(data, " default\u2003")), data / "wallet");
    EXPECT_EQ(must(keystore_path(data, "Default")), data / "wallets" / "Default" / "keystore.json");
    EXPECT_EQ(outcome(wallet_dir(data, std::string(64, 'a'))), "ok");
    EXPECT_EQ(outcome(wallet_dir(data, std::string(65, 'a'))), "wallet slot name too long");
    EXPECT_EQ(outcome(wallet_dir(data, "  ")), "wallet slot name empty");
    for (const std::string& slot :
         {std::string(".."), std::string("a/b"), std::string("é"), std::string(65, 'a') + " a"}) {
        EXPECT_EQ(outcome(wallet_dir(data, slot)), "wallet slot must be [A-Za-z0-9_-]");
    }
}

TEST_F(Account, ListsOnlyFoldersWithAKeystore) {
    EXPECT_THAT(list_wallet_slots(data), ElementsAre());
    for (const char* slot : {"w1", "default", "W0"}) plant(slot);
    must(platform::create_directories(data / "wallets" / "w2"));
    EXPECT_THAT(list_wallet_slots(data), ElementsAre("W0", "default", "w1"));
}

TEST_F(Account, OfTwoCreationsInOneSlotOneFailsAndTheOthersSeedIsStored) {
    Result<CreatedWallet> second = fail("not run");
    std::jthread rival([&] { second = create_wallet(data, "a", pinned::PASSWORD); });
    const auto first = create_wallet(data, "a", pinned::PASSWORD);
    rival.join();

    ASSERT_NE(first.has_value(), second.has_value());
    const CreatedWallet& winner = first ? *first : *second;
    EXPECT_EQ(outcome(first ? second : first), "wallet already exists at " + path_text(must(keystore_path(data, "a"))));
    EXPECT_EQ(must(open_wallet(data, "a", pinned::PASSWORD)).seed, winner.keys.seed);
    EXPECT_EQ(must(open_written_backup(winner.backup.words, pinned::PASSWORD)), winner.keys.seed);
}

TEST_F(Account, AKeystoreThatCannotBeSeenIsNotAbsent) {
    const Path path = must(keystore_path(data, "a"));
    must(platform::create_directories(path.parent_path()));
    std::error_code no_links;
    std::filesystem::create_symlink(folder / "unplugged" / "keystore.json", path, no_links);
    if (no_links) GTEST_SKIP() << no_links.message();

    EXPECT_EQ(outcome(restore_wallet(data, "a", SecretText(pinned::BACKUP_TEXT), pinned::PASSWORD)),
              "wallet already exists at " + path_text(path) + " (move it aside to restore)");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
}

TEST_F(Account, OpeningRegistersTheFileKeyAndMakesTheTwoPathIdentity) {
    const Path wallet = plant("a");
    EXPECT_EQ(must(open_wallet(data, "a", pinned::PASSWORD)).payment_address, keys.payment_address);
    EXPECT_EQ(vault::lookup_wallet_file_key(wallet), vault::wallet_file_key(pinned::SEED));

    const Bytes slh_seed = test::unhex(
        "3474578bdba87626a6a4229a66362e887313ae0e610442e4ab330348ea115e041849e4b87153ee85e3913f4aeb7a3708ff584853e68151"
        "77b9e55e914395a352cb86392086ba8212");
    EXPECT_EQ(must(read_two_path_record(wallet)).slh_pk, to_bytes(must(crypto::slh_keypair_from_seed(slh_seed)).pk));
    EXPECT_THAT(must(platform::read_text_file(wallet / "two_path.json")),
                testing::EndsWith(R"(],"retired":false,"scheme":3})"));
}

TEST_F(Account, AnEarlierTwoPathRecordIsReplacedUnlessRetired) {
    for (const bool retired : {true, false}) {
        const TwoPathRecord earlier{.id = {}, .slh_pk = {}, .retired = retired, .scheme = 2};
        must(platform::write_file_atomic(data / "two_path.json", json::to_compact(earlier)));
        must(ensure_two_path_identity(data, pinned::SEED));
        EXPECT_EQ(must(read_two_path_record(data)).scheme, retired ? 2 : 3);
    }
}

TEST_F(Account, DeletionWaitsForTheSlotsLock) {
    const Path wallet = plant("a");
    must(mesh_connect_wallet(data, "a", keys));
    std::optional lock = must(platform::lock_shared_file(wallet));
    std::jthread deleter([&] { EXPECT_EQ(outcome(delete_wallet(data, "a")), "ok"); });
    // Seldom, because some systems cannot replace a file while it is being read.
    while (!connected().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // What a change of password does under the lock, and takes about as long.
    EXPECT_EQ(outcome(open_keystore(must(read_keystore(wallet / "keystore.json")), pinned::PASSWORD)), "ok");
    EXPECT_TRUE(platform::is_file(wallet / "keystore.json"));
    must(write_keystore(wallet / "keystore.json", pinned::KEYSTORE));
    lock.reset();
    deleter.join();
    EXPECT_FALSE(platform::path_exists(wallet));
}

TEST_F(Account, DeletionFollowsNoLink) {
    const Path precious = plant("precious");
    std::error_code no_links;
    std::filesystem::create_directory_symlink(precious, plant("holds_link") / "link", no_links);
    std::filesystem::create_directory_symlink(precious, data / "wallets" / "is_link", no_links);
    if (no_links) GTEST_SKIP() << no_links.message();

    must(delete_wallet(data, "holds_link"));
    must(delete_wallet(data, "is_link"));
    EXPECT_THAT(list_wallet_slots(data), ElementsAre("precious"));
}

TEST_F(Account, TheMeshKnowsASlotByOneSpelling) {
    EXPECT_EQ(outcome(mesh_disconnect_wallet(data, "b")), "wallet `b` was not connected in mesh.json");
    EXPECT_FALSE(platform::path_exists(data));

    plant("Bob");
    const char* respelled = platform::file_names_are_case_sensitive() ? " Bob " : " bOB ";
    for (const char* slot : {"carol", respelled, "Bob"}) must(mesh_connect_wallet(data, slot, keys));
    EXPECT_THAT(connected(), ElementsAre("Bob", "carol"));

    must(delete_wallet(data, respelled));
    EXPECT_EQ(outcome(delete_wallet(data, " carol ")), "wallet slot ' carol ' not found");
    EXPECT_THAT(connected(), ElementsAre());
}

TEST_F(Account, ConnectionsAtTheSameMomentAreAllKept) {
    parallel_for(6, [&](std::size_t i) { must(mesh_connect_wallet(data, std::to_string(i), keys)); });
    EXPECT_THAT(connected(), ElementsAre("0", "1", "2", "3", "4", "5"));
}

TEST_F(Account, ADamagedMeshIsReportedAndLeftAlone) {
    const std::string damaged = R"({"version":1,"wallets":[]} x)";
    must(platform::write_file_atomic(data / "mesh.json", damaged));
    EXPECT_EQ(outcome(mesh_connect_wallet(data, "a", keys)), "trailing characters at line 1 column 28");
    EXPECT_EQ(must(platform::read_text_file(data / "mesh.json")), damaged);
}

}  // namespace
}  // namespace kov::wallet
