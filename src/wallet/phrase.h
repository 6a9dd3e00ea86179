#pragma once

#include "base/result.h"
#include "base/secret.h"
#include "wallet/keys.h"

/// The backup of a wallet on paper. It is never the bare seed but the seed sealed under the wallet password, with a
/// salt of its own, so it is useless to a finder and still opens with its own password after that has been changed.
namespace kov::wallet {

/// A kind, a salt, and the sealed seed with its tag.
using PhraseSeal = Secret<66>;

/// The two written forms of one seal.
struct WrittenBackup {
    /// "kovphrase1:", the seal in hex, and a checksum.
    SecretText text;
    /// 48 words in upper case.
    SecretText words;
};

/// Stretches the password once. No two seals are alike.
Result<PhraseSeal> make_phrase_seal(const WalletSeed& seed, const SecretText& password);

SecretText phrase_backup_text(const PhraseSeal& seal);
SecretText phrase_backup_words(const PhraseSeal& seal);

/// Both forms of a new seal.
Result<WrittenBackup> make_written_backup(const WalletSeed& seed, const SecretText& password);

/// The seed behind either written form. Letter case and the amount of white space do not matter.
Result<WalletSeed> open_written_backup(const SecretText& backup, const SecretText& password);

/// Refuses the empty password, under which nothing is ever sealed.
Result<void> require_password(const SecretText& password);

}  // namespace kov::wallet
