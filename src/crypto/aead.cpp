#include "crypto/aead.h"

#include <sodium.h>

#include "base/panic.h"

namespace kov::crypto {
namespace {

template <class Nonce>
struct Cipher;

template <>
struct Cipher<ChaChaNonce> {
    static constexpr auto ENCRYPT = crypto_aead_chacha20poly1305_ietf_encrypt;
    static constexpr auto DECRYPT = crypto_aead_chacha20poly1305_ietf_decrypt;
};

template <>
struct Cipher<XChaChaNonce> {
    static constexpr auto ENCRYPT = crypto_aead_xchacha20poly1305_ietf_encrypt;
    static constexpr auto DECRYPT = crypto_aead_xchacha20poly1305_ietf_decrypt;
};

template <class Nonce>
void seal_into(ByteSpan sealed, const AeadKey& key, const Nonce& nonce, ByteView associated, ByteView plaintext) {
    ensure(sealed.size() == plaintext.size() + AEAD_TAG_BYTES, "the sealed form is one tag longer than its plaintext");
    Cipher<Nonce>::ENCRYPT(sealed.data(), nullptr, plaintext.data(), plaintext.size(), associated.data(),
                           associated.size(), nullptr, nonce.data(), key.data());
}

template <class Nonce>
Bytes seal(const AeadKey& key, const Nonce& nonce, ByteView associated, ByteView plaintext) {
    Bytes sealed(plaintext.size() + AEAD_TAG_BYTES);
    seal_into(sealed, key, nonce, associated, plaintext);
    return sealed;
}

template <class Nonce>
bool decrypt(uint8_t* plaintext, const AeadKey& key, const Nonce& nonce, ByteView associated, ByteView sealed) {
    return Cipher<Nonce>::DECRYPT(plaintext, nullptr, nullptr, sealed.data(), sealed.size(), associated.data(),
                                  associated.size(), nonce.data(), key.data()) == 0;
}

template <class Nonce>
std::optional<SecretBytes> open(const AeadKey& key, const Nonce& nonce, ByteView associated, ByteView sealed) {
    if (sealed.size() < AEAD_TAG_BYTES) return std::nullopt;
    SecretBytes plaintext(sealed.size() - AEAD_TAG_BYTES);
    if (!decrypt(plaintext.data(), key, nonce, associated, sealed)) return std::nullopt;
    return plaintext;
}

template <class Nonce>
std::optional<ByteSpan> open_in_place(const AeadKey& key, const Nonce& nonce, ByteView associated, ByteSpan sealed) {
    if (sealed.size() < AEAD_TAG_BYTES || !decrypt(sealed.data(), key, nonce, associated, sealed)) {
        return std::nullopt;
    }
    return sealed.first(sealed.size() - AEAD_TAG_BYTES);
}

}  // namespace

Bytes aead_seal(const AeadKey& key, const ChaChaNonce& nonce, ByteView associated, ByteView plaintext) {
    return seal(key, nonce, associated, plaintext);
}

Bytes aead_seal(const AeadKey& key, const XChaChaNonce& nonce, ByteView associated, ByteView plaintext) {
    return seal(key, nonce, associated, plaintext);
}

std::optional<SecretBytes> aead_open(const AeadKey& key, const ChaChaNonce& nonce, ByteView associated,
                                     ByteView sealed) {
    return open(key, nonce, associated, sealed);
}

std::optional<SecretBytes> aead_open(const AeadKey& key, const XChaChaNonce& nonce, ByteView associated,
                                     ByteView sealed) {
    return open(key, nonce, associated, sealed);
}

void aead_seal_into(ByteSpan sealed, const AeadKey& key, const ChaChaNonce& nonce, ByteView associated,
                    ByteView plaintext) {
    seal_into(sealed, key, nonce, associated, plaintext);
}

void aead_seal_into(ByteSpan sealed, const AeadKey& key, const XChaChaNonce& nonce, ByteView associated,
                    ByteView plaintext) {
    seal_into(sealed, key, nonce, associated, plaintext);
}

std::optional<ByteSpan> aead_open_in_place(const AeadKey& key, const ChaChaNonce& nonce, ByteView associated,
                                           ByteSpan sealed) {
    return open_in_place(key, nonce, associated, sealed);
}

std::optional<ByteSpan> aead_open_in_place(const AeadKey& key, const XChaChaNonce& nonce, ByteView associated,
                                           ByteSpan sealed) {
    return open_in_place(key, nonce, associated, sealed);
}

void chacha20_xor(const AeadKey& key, const ChaChaNonce& nonce, ByteSpan data) {
    if (data.empty()) return;
    crypto_stream_chacha20_ietf_xor(data.data(), data.data(), data.size(), nonce.data(), key.data());
}

}  // namespace kov::crypto
