#include <gtest/gtest.h>

#include <functional>

#include "base/text.h"
#include "crypto/note_commitment.h"
#include "crypto/sha256.h"
#include "pinned.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "wallet/phrase.h"
#include "wallet/word_list.h"

namespace kov::wallet {
namespace {

using test::must;
using test::outcome;
using test::unhex;

TEST(Keys, FollowFromTheSeed) {
    const WalletKeys keys = derive_wallet_key_set(pinned::SEED);
    const crypto::HqcSeed hqc_seed(unhex("48544cd21cc0057e645953a77537ccdc8a77ea32339bf1feafd795dcd7c549d3"));
    const std::string& address = keys.payment_address;

    EXPECT_EQ(to_hex(keys.material.spend_sk), "cb46cef7e534682eae2ed1330b88fcfbee172d81ac482e004ec85f9e47709357");
    EXPECT_EQ(to_hex(keys.address_id), pinned::ADDRESS_ID);
    ASSERT_EQ(address.size(), 11'537U);
    EXPECT_TRUE(address.starts_with("KOV0308690441a1ee3c79af567ec3cb8cfddeeeea72b423386e7593e08e10e5f5802aa004"));
    EXPECT_TRUE(address.ends_with("a211" + to_hex(crypto::hqc_keypair_from_seed(hqc_seed).ek.bytes) +
                                  to_hex(crypto::spend_owner_hash(keys.material.spend_sk.array()))));
}

TEST(Keystore, OpensThePinnedFile) {
    EXPECT_EQ(must(open_keystore(pinned::KEYSTORE, pinned::PASSWORD)), pinned::SEED);
}

TEST(Keystore, EachDamageHasItsText) {
    const std::pair<std::function<void(KeystoreFile&)>, std::string> cases[] = {
        {[](auto& file) { file.version = 2; }, "unsupported keystore version"},
        {[](auto& file) { file.salt_hex.resize(31); }, "bad salt hex"},
        {[](auto& file) { file.nonce_hex[0] = 'x'; }, "bad nonce hex"},
        {[](auto& file) { file.ciphertext_hex += "0"; }, "bad ct hex"},
        {[](auto& file) { file.salt_hex.resize(30); }, "bad salt/nonce length"},
        {[](auto& file) { file.nonce_hex += "00"; }, "bad salt/nonce length"},
        {[](auto& file) { file.ciphertext_hex.resize(8); }, "wrong passphrase or corrupt keystore"},
    };
    for (const auto& [damage, error] : cases) {
        KeystoreFile file = pinned::KEYSTORE;
        damage(file);
        EXPECT_EQ(outcome(open_keystore(file, pinned::PASSWORD)), error);
    }
}

TEST(Keystore, ARefusalLocksItAndSuccessClearsTheRecord) {
    const test::TempFolder folder;
    const Path path = folder / "keystore.json";
    EXPECT_FALSE(open_keystore_with_lockout(path, pinned::PASSWORD, 1000));
    EXPECT_FALSE(std::filesystem::exists(folder / "unlock.json")) << "a file that cannot be read is no refusal";

    must(write_keystore(path, pinned::KEYSTORE));
    EXPECT_EQ(outcome(open_keystore_with_lockout(path, SecretText("no"), 1000)),
              "wrong passphrase or corrupt keystore");
    EXPECT_EQ(outcome(open_keystore_with_lockout(path, pinned::PASSWORD, 1000)), "locked until 1001");
    EXPECT_EQ(outcome(open_keystore_with_lockout(path, pinned::PASSWORD, 1001)), "ok");
    EXPECT_FALSE(std::filesystem::exists(folder / "unlock.json"));
}

TEST(Phrase, TheWordListIsTheStandardOne) {
    crypto::Sha256 file;
    for (std::size_t index = 0; index < WORD_LIST_SIZE; ++index) {
        file.update(bytes_of(word_at(index))).update(bytes_of("\n"));
        ASSERT_EQ(index_of_word(word_at(index)), index);
    }
    EXPECT_EQ(to_hex(file.digest()), "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
}

TEST(Phrase, WritesThePinnedForms) {
    const PhraseSeal seal(unhex(pinned::SEAL_HEX));
    EXPECT_EQ(phrase_backup_text(seal).reveal(), pinned::BACKUP_TEXT);
    EXPECT_EQ(phrase_backup_words(seal).reveal(), pinned::BACKUP_WORDS);
}

TEST(Phrase, OpensEveryFormHoweverItIsTyped) {
    const std::string after_two_words = pinned::BACKUP_WORDS.substr(13);
    for (const std::string& backup :
         {" KOVPHRASE1:" + pinned::BACKUP_TEXT.substr(11) + "\r\n",
          "Barely\t\n sudden" + to_ascii_lower(after_two_words), "ABSURD ABOVE" + after_two_words}) {
        EXPECT_EQ(must(open_written_backup(SecretText(backup), pinned::PASSWORD)), pinned::SEED) << backup;
    }
}

TEST(Phrase, EachSlipHasItsText) {
    const auto replaced = [](std::string text, std::size_t at, std::string_view with) {
        return text.replace(at, with.size(), with);
    };
    const std::string& text = pinned::BACKUP_TEXT;
    const std::string& words = pinned::BACKUP_WORDS;
    const std::string all_but_last = words.substr(0, words.rfind(' '));
    const std::pair<std::string, std::string> cases[] = {
        {"KOVSEED1:00", "this phrase has no password seal"},
        {join(std::vector<std::string>(24, "x"), " "), "this phrase has no password seal"},
        {text + "0", "backup length wrong"},
        {replaced(text, 142, "é"), "bad phrase hex"},
        {replaced(text, 150, "g"), "bad phrase checksum"},
        {replaced(text, 60, "0"), "phrase checksum mismatch"},
        {"kovphrase1:02" + pinned::SEAL_HEX.substr(2) + "21b779b1", "unsupported phrase"},
        {all_but_last, "recovery phrase must be 48 words"},
        {words + " ZOO", "recovery phrase must be 48 words"},
        {all_but_last + " SUPR", "bad recovery word"},
        {replaced(words, 0, "BARREL"), "unsupported phrase"},
        {all_but_last + " ZOO", "wrong passphrase or corrupt phrase"},
    };
    for (const auto& [backup, error] : cases) {
        EXPECT_EQ(outcome(open_written_backup(SecretText(backup), pinned::PASSWORD)), error) << backup;
    }
}

}  // namespace
}  // namespace kov::wallet
