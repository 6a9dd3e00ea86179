#pragma once

#include <string>

#include "base/secret.h"
#include "crypto/note_cipher.h"
#include "types/ids.h"
#include "types/payment_address.h"

/// Every key of a wallet follows from its seed, the same way on every machine.
namespace kov::wallet {

using WalletSeed = Secret<32>;
using AddressId = ByteArray<32>;

/// The secrets wipe themselves. Any number of threads may read one.
struct WalletKeyMaterial {
    /// They open what is sealed to the wallet.
    crypto::NoteKeys note_keys;
    Secret<32> spend_sk;
    /// Stands for `spend_sk` in notes. It is also the owner tag of the wallet's address.
    types::OwnerTag spend_owner{};
};

/// An opened wallet.
struct WalletKeys {
    std::string payment_address;
    WalletSeed seed;
    WalletKeyMaterial material;
    AddressId address_id{};
};

WalletKeyMaterial derive_wallet_keys(const WalletSeed& seed);
WalletKeys derive_wallet_key_set(const WalletSeed& seed);

/// The keys of a seed that is drawn and forgotten.
WalletKeyMaterial throwaway_wallet_keys();

types::PaymentAddress payment_address_of(const WalletKeyMaterial& material);

/// A short name for the address. The HQC key and the spend owner do not enter it.
AddressId payment_address_id(const WalletKeyMaterial& material);

}  // namespace kov::wallet
