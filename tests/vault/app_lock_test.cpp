#include "vault/app_lock.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "platform/whole_file.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "vault/session.h"

namespace kov::vault {
namespace {

using test::must;
using test::outcome;

/// The door of "sésame", from an independent Argon2id.
constexpr std::string_view DOOR = R"("salt_hex":"000102030405060708090a0b0c0d0e0f",)"
                                  R"("hash_hex":"A7669E47CCB3E1036C1EC2B8AE9927918E4C61F7830A3D5153A5352A5358E4C4")";

class AppLock : public testing::Test {
protected:
    void write_lock(std::string_view text) { must(platform::write_file_atomic(data_ / "app-lock.json", text)); }
    std::string read_lock() { return must(platform::read_text_file(data_ / "app-lock.json")); }
    void TearDown() override { set_session_app_password(std::nullopt); }

    const test::TempFolder data_;
    const SecretText right_{"sésame"};
    const SecretText other_{"other"};
};

TEST_F(AppLock, DoorCountsRefusalsAndDoesNotTryWhileLocked) {
    EXPECT_EQ(outcome(require_app_password(data_.path(), other_, 1000)), "ok");
    EXPECT_EQ(outcome(check_app_password(data_.path(), other_, 1000)), "app password is not set");
    EXPECT_TRUE(must(platform::list_directory(data_.path())).empty());

    write_lock(fmt::format(R"({{"kdf":"any",{}}})", DOOR));
    EXPECT_EQ(outcome(require_app_password(data_.path(), std::nullopt, 1000)), "app password required");
    EXPECT_EQ(outcome(require_app_password(data_.path(), other_, 1000)), "app password wrong");
    EXPECT_EQ(outcome(require_app_password(data_.path(), right_, 1000)), "locked until 1001");
    EXPECT_EQ(outcome(require_app_password(data_.path(), right_, 1001)), "ok");
    EXPECT_FALSE(platform::path_exists(data_ / "app-lock.guard.json"));
}

TEST_F(AppLock, DamagedLockRefusesEveryPassword) {
    for (const std::string_view text : {"", "{}", R"({"kdf":"","salt_hex":"00","hash_hex":""})"}) {
        write_lock(text);
        EXPECT_EQ(outcome(verify_app_password(data_.path(), right_)), "app password wrong") << text;
    }
}

TEST_F(AppLock, NoDoorIsAddedBehindADamagedOne) {
    write_lock(fmt::format(R"({{"kdf":"any",{},"extra":[{{"salt_hex":"00","hash_hex":""}}]}})", DOOR));
    EXPECT_EQ(outcome(app_lock_add(data_.path(), other_, other_, right_, 0)), "app-lock.json is damaged");
}

TEST_F(AppLock, EighthExtraDoorIsTheLast) {
    const std::vector<std::string> extra(7, fmt::format("{{{}}}", DOOR));
    write_lock(fmt::format(R"({{"kdf":"any",{},"extra":[{}]}})", DOOR, join(extra, ",")));

    // The doors share a salt, so as the session's password the new one is stretched once, not once for each.
    set_session_app_password(other_);
    EXPECT_EQ(outcome(app_lock_add(data_.path(), other_, other_, right_, 0)), "ok");
    const std::string full = read_lock();
    EXPECT_EQ(outcome(app_lock_add(data_.path(), other_, other_, other_, 0)), "ok");

    const SecretText tenth("tenth");
    set_session_app_password(tenth);
    EXPECT_EQ(outcome(app_lock_add(data_.path(), tenth, tenth, right_, 0)),
              "this computer already has too many app passwords");
    EXPECT_EQ(read_lock(), full);
}

}  // namespace
}  // namespace kov::vault
