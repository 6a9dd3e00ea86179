// The files that guard secrets: keystores, sealed and held files, the app lock, the lock-out and shares of a seed.

#include "base/hex.h"
#include "base/json/json.h"
#include "crypto/aead.h"
#include "crypto/argon2.h"
#include "fuzz/input.h"
#include "fuzz/target.h"
#include "hash/blake2s.h"
#include "node/governance/sealer_files.h"
#include "support/chain_maker.h"
#include "support/folder_files.h"
#include "support/temp_folder.h"
#include "vault/app_lock.h"
#include "vault/hold.h"
#include "vault/lockout.h"
#include "vault/sealed_file.h"
#include "wallet/keystore.h"

/// The linker puts this in the place of libsodium's function, in the two fuzz programs only: a real stretch would leave
/// a few inputs a second.
extern "C" int __wrap_crypto_pwhash_argon2id(unsigned char* out, unsigned long long size, const char* password,
                                             unsigned long long password_size, const unsigned char* salt,
                                             unsigned long long, size_t, int) {
    kov::hash::Blake2s state;
    state.update(kov::ByteView(salt, sizeof(kov::crypto::Argon2Salt))).update(kov::bytes_of({password, password_size}));
    kov::copy_bytes({out, size}, state.finish());
    return 0;
}

namespace kov::fuzz {
namespace {

using test::must;

enum class Kind : uint8_t { Keystore, SealedSeed, SealedFile, AppLock, Lockout, HoldSeed, Held, Share, Count };

const SecretText PASSWORD("pw");
const vault::FileKey FILE_KEY(Bytes32{1});
constexpr std::string_view NAME = "mix-key";
constexpr std::string_view CONTENT = "the thirty-two bytes of a secret";
constexpr UnixTime NOW = 1'700'000'000;

bool open_keystore_file(const Path& path) {
    const auto seed = wallet::open_keystore_with_lockout(path, PASSWORD, NOW);
    if (!seed) return false;
    ensure(*seed == test::miner_wallet().seed, "a changed keystore opens to another seed");
    const wallet::KeystoreFile file = must(wallet::read_keystore(path));
    must(wallet::write_keystore(path, file));
    ensure(must(wallet::read_keystore(path)) == file, "a keystore reads back differently");
    return true;
}

/// Whoever knows the password can seal anything in the place of a seed.
bool open_sealed_seed(ByteView plain) {
    const crypto::Argon2Salt salt{};
    const crypto::XChaChaNonce nonce{};
    const Bytes sealed = crypto::aead_seal(must(crypto::argon2id(PASSWORD.bytes(), salt)), nonce,
                                           bytes_of("kov.wallet.keystore.v1"), plain);
    const auto seed = wallet::open_keystore(
        {.salt_hex = to_hex(salt), .nonce_hex = to_hex(nonce), .ciphertext_hex = to_hex(sealed)}, PASSWORD);
    ensure(!seed || bytes_equal(*seed, plain), "a seed reads back differently");
    return seed.has_value();
}

bool open_sealed_file(ByteView bytes) {
    const Bytes sealed = vault::seal_private_file(FILE_KEY, NAME, bytes);
    ensure(bytes_equal(must(vault::open_private_file(FILE_KEY, NAME, sealed)), bytes), "a file reads back differently");
    const auto opened = vault::open_private_file(FILE_KEY, NAME, bytes);
    ensure(!opened || (vault::looks_sealed(bytes) && text_of(*opened) == CONTENT), "a changed sealed file opens");
    return opened.has_value();
}

bool open_app_lock(const Path& data) {
    const SecretText other("another password");
    ensure(!vault::verify_app_password(data, other), "a damaged app lock lets a stranger in");
    if (!vault::require_app_password(data, PASSWORD, NOW)) return false;
    if (vault::app_lock_add(data, other, other, PASSWORD, NOW)) must(vault::verify_app_password(data, other));
    must(vault::verify_app_password(data, PASSWORD));
    return true;
}

bool count_refusal(const Path& path) {
    const vault::UnlockState state = vault::record_unlock_failure(vault::load_unlock_state(path), NOW);
    ensure(state.locked_until > NOW, "a refusal costs no wait");
    vault::save_unlock_state(path, state);
    ensure(vault::load_unlock_state(path) == state, "a lock-out reads back differently");
    return state.fails > 1;
}

/// Opening rewrites the older forms.
bool open_held(const Path& data) {
    const auto secret = vault::open_held_secret(data, NAME);
    if (!secret) return false;
    ensure(text_of(secret->value()) == CONTENT, "a changed hold opens to another secret");
    ensure(must(vault::open_held_secret(data, NAME)) == *secret, "a held secret reads back differently");
    return true;
}

bool read_share(const Path& path) {
    const auto share = node::read_share_file(path);
    if (!share) return false;
    const auto again = must(node::read_share_file(must(node::write_share_file(path.parent_path(), *share))));
    ensure(again.x == share->x && again.y == share->y, "a share reads back differently");
    ignore_failure(crypto::shamir_combine(std::array{*share, crypto::ShamirShare{2, SecretBytes(72)}}));
    return true;
}

/// The oldest form of a hold, which opens on any machine.
void write_bare_hold(const Path& data) {
    must(platform::create_directories(vault::hold_seed_path(data).parent_path()));
    must(platform::write_file_atomic(vault::hold_seed_path(data), ByteView(FILE_KEY)));
    must(platform::write_file_atomic(vault::held_secret_path(data, NAME),
                                     vault::seal_private_file(FILE_KEY, "hold:mix-key", bytes_of(CONTENT))));
}

bool run(ByteView bytes) {
    Input input(bytes);
    const auto kind = static_cast<Kind>(input.byte() % static_cast<uint8_t>(Kind::Count));
    const ByteView content = input.take_rest();
    if (kind == Kind::SealedSeed) return open_sealed_seed(content);
    if (kind == Kind::SealedFile) return open_sealed_file(content);

    const test::TempFolder data;
    const auto written = [&](const Path& path) {
        must(platform::write_file_atomic(path, content));
        return path;
    };
    switch (kind) {
        case Kind::Keystore: return open_keystore_file(written(data / "keystore.json"));
        case Kind::AppLock: return open_app_lock(written(data / "app-lock.json").parent_path());
        case Kind::Lockout: return count_refusal(written(data / "unlock.json"));
        case Kind::Share: return read_share(written(data / "share.json"));
        default:
            write_bare_hold(data.path());
            written(kind == Kind::HoldSeed ? vault::hold_seed_path(data.path())
                                           : vault::held_secret_path(data.path(), NAME));
            return open_held(data.path());
    }
}

Seeds seeds() {
    const test::TempFolder data;
    const auto file = [](Kind kind, const Path& path) { return tagged(kind, must(platform::read_file(path))); };
    write_bare_hold(data.path());
    Seeds seeds{file(Kind::HoldSeed, vault::hold_seed_path(data.path())),
                file(Kind::Held, vault::held_secret_path(data.path(), NAME))};

    const SecretText second("second");
    open_held(data.path());
    must(vault::app_lock_set(data.path(), PASSWORD, PASSWORD));
    must(vault::app_lock_add(data.path(), second, second, PASSWORD, NOW));
    vault::save_unlock_state(data / "unlock.json", {3, NOW, {NOW - 2, NOW - 1, NOW}});
    seeds.insert(
        seeds.end(),
        {file(Kind::HoldSeed, vault::hold_seed_path(data.path())),
         file(Kind::Held, vault::held_secret_path(data.path(), NAME)), file(Kind::AppLock, data / "app-lock.json"),
         file(Kind::Lockout, data / "unlock.json"),
         file(Kind::Share, must(node::write_share_file(data.path(), {1, SecretBytes(72, 7)}))),
         tagged(Kind::Keystore, json::to_compact_bytes(must(wallet::seal_keystore(test::miner_wallet(), PASSWORD)))),
         tagged(Kind::SealedSeed, test::miner_wallet().seed),
         tagged(Kind::SealedFile, vault::seal_private_file(FILE_KEY, NAME, bytes_of(CONTENT)))});
    return seeds;
}

}  // namespace

extern const Target SECRET_FILES{"secret_files", run, seeds, 2'048, true};

}  // namespace kov::fuzz
