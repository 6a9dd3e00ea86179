#include "wallet/phrase.h"

#include <span>
#include <string>
#include <vector>

#include "base/hex.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "base/utf8.h"
#include "crypto/aead.h"
#include "crypto/argon2.h"
#include "hash/blake2s.h"
#include "platform/random.h"
#include "wallet/word_list.h"

namespace kov::wallet {
namespace {

constexpr std::uint16_t SEAL_KIND = 1;
constexpr std::size_t KIND_BYTES = sizeof(SEAL_KIND);
constexpr std::size_t SALT_BYTES = sizeof(crypto::Argon2Salt);
constexpr std::size_t SEAL_BITS = 8 * PhraseSeal::size();
constexpr std::string_view ASSOCIATED_DATA = "kov.wallet.phrase.v1";

constexpr std::string_view TEXT_PREFIX = "kovphrase1:";
constexpr std::size_t SEAL_DIGITS = 2 * PhraseSeal::size();
constexpr std::size_t CHECK_BYTES = 4;
constexpr std::size_t WORD_COUNT = SEAL_BITS / BITS_PER_WORD;

/// How a bare seed looks when it is written down. These are recognised only to be refused with the reason.
constexpr std::string_view BARE_SEED_PREFIX = "kovseed1:";
constexpr std::size_t BARE_SEED_WORD_COUNT = 24;

static_assert(PhraseSeal::size() == KIND_BYTES + SALT_BYTES + WalletSeed::size() + crypto::AEAD_TAG_BYTES);
static_assert(WORD_COUNT * BITS_PER_WORD == SEAL_BITS);

crypto::Argon2Salt salt_of(const PhraseSeal& seal) {
    return to_array<SALT_BYTES>(ByteView(seal).subspan(KIND_BYTES, SALT_BYTES));
}

bool has_known_kind(const PhraseSeal& seal) {
    return load_le<std::uint16_t>(seal) == SEAL_KIND;
}

/// The key is new with every salt, so the nonce need not be written down too.
crypto::XChaChaNonce nonce_of(const crypto::Argon2Salt& salt) {
    const Bytes32 digest = hash::Blake2s("kov.wallet.phrase.nonce.v1").update(salt).finish();
    return to_array<sizeof(crypto::XChaChaNonce)>(ByteView(digest).first(sizeof(crypto::XChaChaNonce)));
}

ByteArray<CHECK_BYTES> checksum_of(const PhraseSeal& seal) {
    const Bytes32 digest = hash::Blake2s("kov.wallet.phrasecheck.v1").update(seal).finish();
    return to_array<CHECK_BYTES>(ByteView(digest).first(CHECK_BYTES));
}

/// Hides the kind, lest every phrase begin with the same word. It is its own inverse.
PhraseSeal toggle_kind_mask(PhraseSeal seal) {
    const Bytes32 mask = hash::Blake2s("kov.wallet.phrase.mask.v1").update(salt_of(seal)).finish();
    for (std::size_t i = 0; i < KIND_BYTES; ++i) seal.array()[i] ^= mask[i];
    return seal;
}

Result<PhraseSeal> read_backup_text(std::string_view digits) {
    if (digits.size() != SEAL_DIGITS + 2 * CHECK_BYTES) return fail("backup length wrong");
    PhraseSeal seal;
    if (!decode_hex(digits.substr(0, SEAL_DIGITS), seal)) return fail("bad phrase hex");
    const auto checksum = array_from_hex<CHECK_BYTES>(digits.substr(SEAL_DIGITS));
    if (!checksum) return fail("bad phrase checksum");
    if (*checksum != checksum_of(seal)) return fail("phrase checksum mismatch");
    return seal;
}

Result<PhraseSeal> read_backup_words(std::span<const std::string_view> words) {
    if (words.size() != WORD_COUNT) return fail("recovery phrase must be {} words", WORD_COUNT);
    PhraseSeal seal;
    std::size_t bit = 0;
    for (const std::string_view word : words) {
        const auto index = index_of_word(word);
        if (!index) return fail("bad recovery word");
        for (std::size_t shift = BITS_PER_WORD; shift-- > 0; ++bit) {
            seal.array()[bit / 8] |= static_cast<std::uint8_t>((*index >> shift & 1) << (7 - bit % 8));
        }
    }
    // Words whose kind was never masked are good as well.
    return has_known_kind(seal) ? seal : toggle_kind_mask(seal);
}

Result<PhraseSeal> read_written_backup(const SecretText& backup) {
    std::string text = to_ascii_lower(trim(backup.reveal()));
    const ScopeExit forget([&text] { wipe(text); });
    const auto words = split_words(text);
    if (text.starts_with(BARE_SEED_PREFIX) || words.size() == BARE_SEED_WORD_COUNT) {
        return fail("this phrase has no password seal");
    }
    if (text.starts_with(TEXT_PREFIX)) return read_backup_text(std::string_view(text).substr(TEXT_PREFIX.size()));
    return read_backup_words(words);
}

}  // namespace

Result<void> require_password(const SecretText& password) {
    if (password.empty()) return fail("need a password");
    return {};
}

Result<PhraseSeal> make_phrase_seal(const WalletSeed& seed, const SecretText& password) {
    KOV_TRY(require_password(password));
    const auto salt = platform::random_array<SALT_BYTES>();
    const auto key = KOV_TRY(crypto::argon2id(password.bytes(), salt));
    const Bytes sealed = crypto::aead_seal(key, nonce_of(salt), bytes_of(ASSOCIATED_DATA), seed);
    return PhraseSeal(concat<SecretBytes>(le_bytes(SEAL_KIND), salt, sealed));
}

SecretText phrase_backup_text(const PhraseSeal& seal) {
    std::string digits = to_hex(concat<SecretBytes>(seal, checksum_of(seal)));
    SecretText text(TEXT_PREFIX);
    text.append(digits);
    wipe(digits);
    return text;
}

SecretText phrase_backup_words(const PhraseSeal& seal) {
    const PhraseSeal masked = toggle_kind_mask(seal);
    SecretText words;
    for (std::size_t bit = 0; bit < SEAL_BITS;) {
        std::size_t index = 0;
        for (std::size_t i = 0; i < BITS_PER_WORD; ++i, ++bit) {
            index = index << 1 | (masked.array()[bit / 8] >> (7 - bit % 8) & 1U);
        }
        if (!words.empty()) words.append(" ");
        for (const char letter : word_at(index)) {
            const auto capital = static_cast<char>(letter - 'a' + 'A');
            words.append({&capital, 1});
        }
    }
    return words;
}

Result<WrittenBackup> make_written_backup(const WalletSeed& seed, const SecretText& password) {
    const PhraseSeal seal = KOV_TRY(make_phrase_seal(seed, password));
    return WrittenBackup{phrase_backup_text(seal), phrase_backup_words(seal)};
}

Result<WalletSeed> open_written_backup(const SecretText& backup, const SecretText& password) {
    const PhraseSeal seal = KOV_TRY(read_written_backup(backup));
    if (!has_known_kind(seal)) return fail("unsupported phrase");
    const auto salt = salt_of(seal);
    const auto key = KOV_TRY(crypto::argon2id(password.bytes(), salt));
    const auto seed = crypto::aead_open(key, nonce_of(salt), bytes_of(ASSOCIATED_DATA),
                                        ByteView(seal).subspan(KIND_BYTES + SALT_BYTES));
    if (!seed) return fail("wrong passphrase or corrupt phrase");
    return WalletSeed(*seed);
}

}  // namespace kov::wallet
