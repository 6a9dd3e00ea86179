#pragma once

#include <string>
#include <string_view>

#include "wallet/keys.h"

namespace kov::wallet::samples {

/// `start`, blanks and `end`, of that size in all.
inline Bytes framed(std::string_view start, std::size_t size, std::string_view end = "") {
    return concat(bytes_of(start), Bytes(size - start.size() - end.size(), ' '), bytes_of(end));
}

inline Bytes jpeg(std::size_t size = 40) {
    return framed("\xFF\xD8\xFF", size, "\xFF\xD9");
}

inline Bytes webm() {
    return framed("\x1A\x45\xDF\xA3", 40);
}

inline Bytes pdf(std::string_view content = "") {
    return framed("%PDF-" + std::string(content), 64, "%%EOF");
}

struct ZipEntry {
    std::string name = "a.txt";
    std::string content = "plain";
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t unpacked = 5;
    /// Added to what the header says.
    std::uint32_t claimed_excess = 0;
    std::uint16_t claimed_extra = 0;
};

inline Bytes zip(const ZipEntry& entry = {}, std::size_t count = 1) {
    Bytes out;
    for (; count > 0; --count) {
        append(out, bytes_of("PK\3\4"), Bytes(2), le_bytes(entry.flags), le_bytes(entry.method), Bytes(8),
               le_bytes(static_cast<std::uint32_t>(entry.content.size() + entry.claimed_excess)),
               le_bytes(entry.unpacked), le_bytes(static_cast<std::uint16_t>(entry.name.size())),
               le_bytes(entry.claimed_extra), bytes_of(entry.name), bytes_of(entry.content));
    }
    return out;
}

inline const WalletKeys& alice() {
    static const WalletKeys keys = derive_wallet_key_set(WalletSeed(Bytes(32, 1)));
    return keys;
}

inline const WalletKeys& bob() {
    static const WalletKeys keys = derive_wallet_key_set(WalletSeed(Bytes(32, 2)));
    return keys;
}

/// An address by its form, short enough for any container, and with keys that nothing can be sealed to.
inline std::string short_address(std::uint8_t number = 0) {
    return types::encode_payment_address(
        {.x25519_pk = {number}, .mlkem_ek = {1}, .hqc_ek = {2}, .spend_owner = types::OwnerTag{}});
}

}  // namespace kov::wallet::samples
