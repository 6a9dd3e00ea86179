#include <gtest/gtest.h>

#include "platform/whole_file.h"
#include "support/data.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "vault/desk_vault.h"
#include "vault/private_files.h"

namespace kov::vault {
namespace {

using test::must;
using test::outcome;

constexpr std::string_view DOES_NOT_OPEN = "sealed file is damaged or belongs to another wallet";

// Both were sealed by an independent implementation of the ciphers.
/// "[]" as "groups.json", for the wallet whose seed is 0, 1, 2 and so on.
constexpr std::string_view SEALED_GROUPS =
    "4b4f565345414c31000102030405060708090a0b0c0d0e0f1011121314151617474d0228a744fc02229bcc62040f85c74080";
/// "hi" as the desk file "note", under the password "first" and the salt 0, 1, 2 and so on.
constexpr std::string_view SEALED_NOTE =
    "4b4f565345414c31000102030405060708090a0b0c0d0e0f101112131415161783b55e588e0569ddb8a93608e72cbad04114";

std::string shown(const Result<std::optional<SecretBytes>>& read) {
    if (!read) return read.error().message();
    return *read ? std::string(text_of(**read)) : "absent";
}

TEST(SealedFile, OpensOnlyUnchangedAndUnderItsKeyAndName) {
    const FileKey key(test::counting_bytes(32));
    const Bytes sealed = seal_private_file(key, "a", {});
    EXPECT_EQ(sealed.size(), 48u);
    EXPECT_NE(sealed, seal_private_file(key, "a", {}));
    EXPECT_TRUE(must(open_private_file(key, "a", sealed)).empty());

    EXPECT_EQ(outcome(open_private_file(key, "b", sealed)), DOES_NOT_OPEN);
    EXPECT_EQ(outcome(open_private_file(FileKey(), "a", sealed)), DOES_NOT_OPEN);
    for (size_t i = 0; i < sealed.size(); ++i) {
        Bytes changed = sealed;
        changed[i] ^= 1;
        EXPECT_EQ(outcome(open_private_file(key, "a", changed)), i < 8 ? "not a sealed file" : DOES_NOT_OPEN);
        EXPECT_EQ(outcome(open_private_file(key, "a", ByteView(sealed).first(i))),
                  i <= 32 ? "not a sealed file" : DOES_NOT_OPEN);
    }
}

TEST(PrivateFiles, NeedTheKeyOfTheirOwnWallet) {
    const test::TempFolder wallet;
    const auto groups = [&] { return shown(read_private_file(wallet.path(), "groups.json")); };
    EXPECT_EQ(groups(), "absent");

    must(platform::write_file_atomic(wallet / "groups.json", test::unhex(SEALED_GROUPS)));
    EXPECT_EQ(groups(), "These files are sealed. Open the wallet with its password first.");
    register_wallet_file_key(wallet.path(), wallet_file_key(Secret<32>()));
    EXPECT_EQ(groups(), DOES_NOT_OPEN);
    register_wallet_file_key(wallet.path(), wallet_file_key(Secret<32>(test::counting_bytes(32))));
    EXPECT_EQ(groups(), "[]");

    for (const char* name : {"groups.json", "groups.json.bak"}) must(platform::write_file_atomic(wallet / name, "{}"));
    EXPECT_EQ(groups(), "Private wallet file is not sealed. Open the wallet first.");
    EXPECT_EQ(shown(read_private_file(wallet.path(), "groups.json.bak")), "{}");
    remove_private_file(wallet.path(), "groups.json");
    EXPECT_TRUE(must(platform::list_directory(wallet.path())).empty());
}

TEST(DeskVault, KeyComesFromASaltThatIsNeverReplaced) {
    const test::TempFolder data;
    const SecretText password("first");
    const Path salt = data / "vault" / "salt.hex";
    const auto note = [&] { return shown(vault_get(data.path(), password, "note")); };
    EXPECT_EQ(note(), "absent");

    must(platform::write_file_atomic(data / "vault" / "note.sealed", test::unhex(SEALED_NOTE)));
    EXPECT_EQ(note(), "vault is empty");
    must(platform::write_file_atomic(salt, " 000102030405060708090A0B0C0D0E0F\n"));
    EXPECT_EQ(note(), "hi");

    must(platform::write_file_atomic(salt, "0001"));
    must(platform::write_file_atomic(data / "app-lock.json", "{}"));
    EXPECT_EQ(note(), "vault salt is damaged");
    EXPECT_EQ(outcome(vault_put(data.path(), password, "note", {})), "vault salt is damaged");
    EXPECT_EQ(must(platform::read_text_file(salt)), "0001");
}

TEST(DeskVault, NamesCannotLeaveTheFolder) {
    const test::TempFolder data;
    const auto get = [&](std::string_view name) { return shown(vault_get(data.path(), SecretText("x"), name)); };
    for (const char* name : {"", "A", "a.b", "a_b", "a b", "../a", "é"}) EXPECT_EQ(get(name), "bad vault name") << name;
    EXPECT_EQ(get(std::string(33, 'a')), "bad vault name");
    EXPECT_EQ(get("a-0" + std::string(29, 'z')), "absent");
}

}  // namespace
}  // namespace kov::vault
