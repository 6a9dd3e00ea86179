#include "crypto/note_container.h"

namespace kov::crypto {
namespace {

constexpr ByteArray<4> KO3_MAGIC{'K', 'O', '3', 0};
constexpr ByteArray<4> KO2_MAGIC{'K', 'O', '2', 0};
constexpr size_t KO2_MIN_BYTES = 96;

/// Takes one more field, with its length, off the front of what has so far counted as the AEAD ciphertext.
std::optional<ByteView> split_off_field(HybridCiphertextParts& parts) {
    ByteReader reader(parts.aead_ct);
    const auto length = reader.take_le<uint32_t>();
    const auto field = length ? reader.take(*length) : std::nullopt;
    parts.aead_ct = reader.rest();
    return field;
}

/// What the two hybrid forms share: the magic, the salt and the ML-KEM ciphertext.
std::optional<HybridCiphertextParts> read_hybrid_front(ByteView ciphertext, ByteView magic) {
    if (!starts_with(ciphertext, magic)) return std::nullopt;
    auto parts = read_legacy_ciphertext(ciphertext.subspan(magic.size()));
    const auto mlkem_ct = parts ? split_off_field(*parts) : std::nullopt;
    if (!mlkem_ct) return std::nullopt;
    parts->mlkem_ct = *mlkem_ct;
    return parts;
}

}  // namespace

bool has_ko3_magic(ByteView ciphertext) {
    return starts_with(ciphertext, KO3_MAGIC);
}

bool has_ko2_magic(ByteView ciphertext) {
    return starts_with(ciphertext, KO2_MAGIC);
}

std::optional<HybridCiphertextParts> read_ko3_ciphertext(ByteView ciphertext) {
    auto parts = read_hybrid_front(ciphertext, KO3_MAGIC);
    const auto hqc_ct = parts ? split_off_field(*parts) : std::nullopt;
    if (!hqc_ct) return std::nullopt;
    parts->hqc_ct = *hqc_ct;
    return parts;
}

std::optional<HybridCiphertextParts> read_ko2_ciphertext(ByteView ciphertext) {
    return ciphertext.size() < KO2_MIN_BYTES ? std::nullopt : read_hybrid_front(ciphertext, KO2_MAGIC);
}

std::optional<HybridCiphertextParts> read_legacy_ciphertext(ByteView ciphertext) {
    ByteReader reader(ciphertext);
    const auto salt = reader.take_array<sizeof(KdfSalt)>();
    if (!salt) return std::nullopt;
    return HybridCiphertextParts{.kdf_salt = *salt, .aead_ct = reader.rest()};
}

Bytes write_ko3_ciphertext(const KdfSalt& kdf_salt, ByteView mlkem_ct, ByteView hqc_ct, size_t aead_size) {
    const auto length_of = [](ByteView field) { return le_bytes(static_cast<uint32_t>(field.size())); };
    const Bytes front = concat(KO3_MAGIC, kdf_salt, length_of(mlkem_ct), mlkem_ct, length_of(hqc_ct), hqc_ct);
    Bytes container(front.size() + aead_size);
    copy_bytes(container, front);
    return container;
}

}  // namespace kov::crypto
