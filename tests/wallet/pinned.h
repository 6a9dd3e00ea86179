#pragma once

#include <string>

#include "support/data.h"
#include "wallet/keystore.h"

/// One wallet, whose seed is the bytes 0 to 31 and whose password is "pw". Its keystore and backups were worked out in
/// Python, so a build that opens them can open what users have stored and written down.
namespace kov::wallet::pinned {

inline const WalletSeed SEED(test::counting_bytes(32));
inline const SecretText PASSWORD("pw");
inline const std::string ADDRESS_ID = "adc323d391968ab57751931945ecb8aed43cd66be98564910e1537218e01b2ec";

inline const KeystoreFile KEYSTORE{
    .kdf = "only a label",
    .salt_hex = "101112131415161718191a1b1c1d1e1f",
    .nonce_hex = "404142434445464748494a4b4c4d4e4f5051525354555657",
    .ciphertext_hex =
        "1812691644921a4a20c50eb7b15bb131a556a50136f2f45599e352b568e66d262d28426beed97c2c86809c5c33e10959",
    .owner_tag_hex = "",
    .address_id_hex = "",
};

inline const std::string SEAL_HEX =
    "0100101112131415161718191a1b1c1d1e1ff759356a2b5eb56a76c5060763d49ce91c6c3960d6b75412562ff606a35cf34e15703c15789156"
    "a772e798f9e097a6cf";
inline const std::string BACKUP_TEXT = "kovphrase1:" + SEAL_HEX + "a7c137a3";
inline const std::string BACKUP_WORDS =
    "BARELY SUDDEN AFFAIR CATEGORY COURSE APPEAR FLAME TOAST BOIL SPEAK SHOVE DEMAND TIGER WING GOSPEL PULL CLIP "
    "VOLCANO FOLD UNIQUE EXPIRE ADMIT MONSTER NEAR TROUBLE TODDLER ATOM SCRIPT HIDDEN PRESENT ENABLE SHINE VOYAGE "
    "CRUSH STRONG TRACK THROW RETREAT UTILITY PYRAMID MULE RELEASE SYRUP SONG MOON UTILITY FUTURE SUPREME";

}  // namespace kov::wallet::pinned
