#include "vault/node_secrets.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/text.h"
#include "hash/blake2s.h"
#include "platform/host.h"
#include "platform/whole_file.h"
#include "support/data.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "vault/app_lock.h"
#include "vault/sealed_file.h"
#include "vault/session.h"

namespace kov::vault {
namespace {

using test::must;
using test::outcome;

constexpr std::string_view DOES_NOT_OPEN = "sealed file is damaged or belongs to another wallet";

SecretBytes filled(uint8_t value, size_t size = 32) {
    return SecretBytes(size, value);
}

class NodeSecrets : public testing::Test {
protected:
    void TearDown() override { set_session_app_password(std::nullopt); }

    void set_lock() {
        set_session_app_password(password_);
        must(app_lock_set(data_, password_, password_));
    }

    std::string vault_files() const {
        std::vector<std::string> names;
        for (const Path& path : must(platform::list_directory(data_ / "vault"))) {
            names.push_back(path_text(path.filename()));
        }
        return join(names, " ");
    }

    void write(const Path& name, ByteView bytes) const { must(platform::write_file_atomic(data_ / name, bytes)); }
    Bytes read(const Path& name) const { return must(platform::read_file(data_ / name)); }

    const test::TempFolder folder_;
    const Path data_ = folder_.path();
    const SecretText password_{"first"};
};

TEST_F(NodeSecrets, OnlyKnownNamesAndSizesAreTaken) {
    EXPECT_EQ(outcome(load_node_secret(data_, "note")), "bad hold name");
    EXPECT_EQ(outcome(store_node_secret(data_, "note", filled(1))), "bad hold name");
    EXPECT_EQ(outcome(store_node_secret(data_, AUTHORITY_SLH, filled(1))), "hold secret is the wrong size");
    EXPECT_EQ(outcome(store_node_secret(data_, MIX_KEY, filled(1, 72))), "hold secret is the wrong size");
    EXPECT_EQ(must(load_node_secret(data_, MIX_KEY)), std::nullopt);
    EXPECT_TRUE(must(platform::list_directory(data_)).empty());
}

TEST_F(NodeSecrets, HeldSecretsMoveIntoTheVaultOnceThereIsALock) {
    must(store_node_secret(data_, MIX_KEY, filled(1, 64)));
    must(store_node_secret(data_, AUTHORITY_SLH, filled(2, 72)));
    EXPECT_EQ(must(load_node_secret(data_, MIX_KEY)), filled(1, 64));
    EXPECT_EQ(vault_files(), "authority-slh.hold hold-seed mix-key.hold");

    set_lock();
    EXPECT_EQ(must(load_node_secret(data_, MIX_KEY)), filled(1, 64));
    EXPECT_EQ(vault_files(), "authority-slh.hold hold-seed mix-key.sealed salt.hex");
    const Bytes seed = read("vault/hold-seed");
    const Bytes held = read("vault/authority-slh.hold");
    std::jthread([&] {
        EXPECT_EQ(load_node_secret(data_, AUTHORITY_SLH).value_or(std::nullopt), filled(2, 72));
    }).join();
    EXPECT_EQ(vault_files(), "authority-slh.sealed mix-key.sealed salt.hex");

    // As a crash before, and during, the shredding would leave it.
    for (const Bytes& leftover : {held, Bytes(held.size())}) {
        write("vault/hold-seed", seed);
        write("vault/authority-slh.hold", leftover);
        EXPECT_EQ(must(load_node_secret(data_, AUTHORITY_SLH)), filled(2, 72));
        EXPECT_EQ(vault_files(), "authority-slh.sealed mix-key.sealed salt.hex");
    }

    set_session_app_password(std::nullopt);
    EXPECT_EQ(outcome(load_node_secret(data_, MIX_KEY)), "app password required to open mix and link keys");
}

TEST_F(NodeSecrets, MistypedPasswordSealsNothing) {
    must(store_node_secret(data_, MIX_KEY, filled(1)));
    set_lock();
    set_session_app_password(SecretText("frist"));
    EXPECT_EQ(outcome(load_node_secret(data_, MIX_KEY)), "app password wrong");
    EXPECT_EQ(vault_files(), "hold-seed mix-key.hold");
}

TEST_F(NodeSecrets, SecondDoorNeverReplacesWhatItCannotOpen) {
    set_lock();
    must(store_node_secret(data_, LINK_IDENTITY, filled(1)));
    const Bytes sealed = read("vault/link-identity.sealed");
    const SecretText second("second");
    set_session_app_password(second);
    must(app_lock_add(data_, second, second, password_, 0));

    EXPECT_EQ(must(load_node_secret(data_, LINK_IDENTITY)), std::nullopt);
    EXPECT_EQ(outcome(store_node_secret(data_, LINK_IDENTITY, filled(2))), DOES_NOT_OPEN);
    const NodeKey key = must(load_or_create_node_key(data_, LINK_IDENTITY, [] { return filled(3); }));
    EXPECT_EQ(key.secret, filled(3));
    EXPECT_EQ(key.stand_in_reason.value().message(), DOES_NOT_OPEN);
    EXPECT_EQ(read("vault/link-identity.sealed"), sealed);
}

TEST_F(NodeSecrets, BrokenHoldIsReportedAndLeftAlone) {
    must(store_node_secret(data_, MIX_KEY, filled(1)));
    const Bytes held = read("vault/mix-key.hold");
    Bytes changed_seed = read("vault/hold-seed");
    changed_seed.back() ^= 1;
    const auto expect_refusal = [&](std::string_view text) {
        EXPECT_EQ(outcome(load_node_secret(data_, MIX_KEY)), text);
        EXPECT_EQ(outcome(store_node_secret(data_, MIX_KEY, filled(2))), text);
        EXPECT_EQ(read("vault/mix-key.hold"), held);
    };

    write("vault/hold-seed", changed_seed);
    expect_refusal("machine seed unwrap failed");
    write("vault/hold-seed", filled(9, 31));
    expect_refusal("hold seed is damaged");
    write("vault/hold-seed", filled(9));
    expect_refusal(DOES_NOT_OPEN);
    must(platform::remove_file(data_ / "vault/hold-seed"));
    expect_refusal("machine hold seed is missing");
}

TEST_F(NodeSecrets, OlderFormsOfTheHoldAreRewrittenBoundToTheHost) {
    const FileKey seed(test::counting_bytes(32));
    write("vault/hold-seed", seed);
    write("vault/mix-key.hold", seal_private_file(seed, "hold:mix-key", filled(1)));
    EXPECT_EQ(must(load_node_secret(data_, MIX_KEY)), filled(1));

    const Bytes wrapped = read("vault/hold-seed");
    EXPECT_TRUE(starts_with(wrapped, bytes_of("KOVSEED1")));
    EXPECT_FALSE(text_of(wrapped).contains(text_of(seed)));
    const Bytes32 host =
        hash::blake2s(concat(bytes_of("kov.hold.host.v1"), platform::account_identity(), platform::machine_identity()));
    const FileKey wrap_key(hash::blake2s(concat(bytes_of("kov.hold.wrap.v1"), seed, host)));
    EXPECT_EQ(must(open_private_file(wrap_key, "hold:mix-key", read("vault/mix-key.hold"))), filled(1));
    EXPECT_EQ(must(load_node_secret(data_, MIX_KEY)), filled(1));
}

TEST_F(NodeSecrets, PlainKeyFileIsTakenInAndOverwritten) {
    const auto load = [&] { return load_or_create_node_key(data_, MIX_KEY, [] { return filled(0); }); };
    const std::string path = path_text(data_ / "mix-key");
    for (const auto& [text, complaint] : {std::pair{"abc", ": Odd number of digits"},
                                          {"0g", ": Invalid character 'g' at position 1"},
                                          {"00", " is not a mix or link key"}}) {
        write("mix-key", bytes_of(text));
        EXPECT_EQ(outcome(load()), path + complaint);
    }

    write("mix-key", bytes_of(to_hex(filled(7)) + "\n"));
    const auto old_file = must(platform::File::open(data_ / "mix-key", platform::File::Mode::read));
    EXPECT_EQ(must(load()).secret, filled(7));
    EXPECT_EQ(must(old_file.info()).size, 0u);
    EXPECT_EQ(must(load()).secret, filled(7));
}

TEST_F(NodeSecrets, SimultaneousFirstStartsAgreeOnOneKey) {
    std::vector<SecretBytes> keys(4);
    std::vector<std::jthread> starts;
    for (uint8_t i = 0; i < keys.size(); ++i) {
        starts.emplace_back([&, i] {
            if (auto key = load_or_create_node_key(data_, MIX_KEY, [i] { return filled(i); })) keys[i] = key->secret;
        });
    }
    starts.clear();
    const SecretBytes stored = must(load_node_secret(data_, MIX_KEY)).value();
    for (const SecretBytes& key : keys) EXPECT_EQ(key, stored);
}

}  // namespace
}  // namespace kov::vault
