#include "crypto/aead.h"

#include <sodium.h>
#include <algorithm>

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

/// Poly1305 pads each part of its input to whole blocks of 16 bytes with zeros.
void authenticate_padded(crypto_onetimeauth_poly1305_state& state, ByteView part) {
    static constexpr ByteArray<16> ZEROS{};
    crypto_onetimeauth_poly1305_update(&state, part.data(), part.size());
    crypto_onetimeauth_poly1305_update(&state, ZEROS.data(),
                                       (ZEROS.size() - part.size() % ZEROS.size()) % ZEROS.size());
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

// RFC 8439, section 2.8, from the same two parts that the joined form uses: the key stream's block 0 keys Poly1305,
// and the plaintext meets the stream from block 1. Only the first block, where head and body meet, is copied.
void aead_seal_joined(ByteSpan sealed, const AeadKey& key, const ChaChaNonce& nonce, ByteView associated, ByteView head,
                      ByteView body) {
    ensure(head.size() <= AEAD_HEAD_MAX_BYTES, "the head of a joined seal fits in one block");
    const size_t size = head.size() + body.size();
    ensure(sealed.size() == size + AEAD_TAG_BYTES, "the sealed form is one tag longer than its plaintext");

    Secret<AEAD_HEAD_MAX_BYTES> first_block;
    const size_t joined = std::min(size, AEAD_HEAD_MAX_BYTES);
    const ByteView body_start = body.first(joined - head.size());
    copy_bytes(ByteSpan(first_block).first(head.size()), head);
    copy_bytes(ByteSpan(first_block).subspan(head.size(), body_start.size()), body_start);
    crypto_stream_chacha20_ietf_xor_ic(sealed.data(), first_block.data(), joined, nonce.data(), 1, key.data());
    const ByteView rest = body.subspan(body_start.size());
    if (!rest.empty()) {
        crypto_stream_chacha20_ietf_xor_ic(sealed.data() + joined, rest.data(), rest.size(), nonce.data(), 2,
                                           key.data());
    }

    Secret<crypto_onetimeauth_poly1305_KEYBYTES> one_time_key;
    crypto_stream_chacha20_ietf(one_time_key.data(), one_time_key.size(), nonce.data(), key.data());
    crypto_onetimeauth_poly1305_state state;
    crypto_onetimeauth_poly1305_init(&state, one_time_key.data());
    authenticate_padded(state, associated);
    authenticate_padded(state, ByteView(sealed).first(size));
    const auto lengths = le_bytes(uint64_t{associated.size()});
    const auto sizes = le_bytes(uint64_t{size});
    crypto_onetimeauth_poly1305_update(&state, lengths.data(), lengths.size());
    crypto_onetimeauth_poly1305_update(&state, sizes.data(), sizes.size());
    crypto_onetimeauth_poly1305_final(&state, sealed.data() + size);
    wipe_memory(&state, sizeof state);
}

std::optional<ByteSpan> aead_open_in_place(const AeadKey& key, const ChaChaNonce& nonce, ByteView associated,
                                           ByteSpan sealed) {
    return open_in_place(key, nonce, associated, sealed);
}

std::optional<ByteSpan> aead_open_in_place(const AeadKey& key, const XChaChaNonce& nonce, ByteView associated,
                                           ByteSpan sealed) {
    return open_in_place(key, nonce, associated, sealed);
}

bool aead_open_into(ByteSpan plaintext, const AeadKey& key, const ChaChaNonce& nonce, ByteView associated,
                    ByteView sealed) {
    ensure(sealed.size() == plaintext.size() + AEAD_TAG_BYTES, "the sealed form is one tag longer than its plaintext");
    return decrypt(plaintext.data(), key, nonce, associated, sealed);
}

void chacha20_xor(const AeadKey& key, const ChaChaNonce& nonce, ByteSpan data) {
    if (data.empty()) return;
    crypto_stream_chacha20_ietf_xor(data.data(), data.data(), data.size(), nonce.data(), key.data());
}

}  // namespace kov::crypto
