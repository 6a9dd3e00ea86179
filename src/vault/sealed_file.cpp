#include "vault/sealed_file.h"

#include "crypto/aead.h"
#include "platform/random.h"

namespace kov::vault {
namespace {

constexpr std::string_view MAGIC = "KOVSEAL1";
constexpr size_t NONCE_BYTES = sizeof(crypto::XChaChaNonce);
constexpr size_t HEADER_BYTES = MAGIC.size() + NONCE_BYTES;

constexpr std::string_view NOT_SEALED = "not a sealed file";
constexpr std::string_view DOES_NOT_OPEN = "sealed file is damaged or belongs to another wallet";

Bytes private_file_associated_data(std::string_view name) {
    return concat(bytes_of("kov.wallet.localfile.v1|"), bytes_of(name));
}

}  // namespace

Bytes seal_private_file(const FileKey& key, std::string_view name, ByteView plaintext) {
    const crypto::XChaChaNonce nonce = platform::random_array<NONCE_BYTES>();
    return concat(bytes_of(MAGIC), nonce, crypto::aead_seal(key, nonce, private_file_associated_data(name), plaintext));
}

Result<SecretBytes> open_private_file(const FileKey& key, std::string_view name, ByteView sealed) {
    if (!looks_sealed(sealed)) return fail("{}", NOT_SEALED);
    const crypto::XChaChaNonce nonce = to_array<NONCE_BYTES>(sealed.subspan(MAGIC.size(), NONCE_BYTES));
    auto plaintext = crypto::aead_open(key, nonce, private_file_associated_data(name), sealed.subspan(HEADER_BYTES));
    if (!plaintext) return fail("{}", DOES_NOT_OPEN);
    return *std::move(plaintext);
}

bool looks_sealed(ByteView content) {
    return content.size() > HEADER_BYTES && starts_with(content, bytes_of(MAGIC));
}

bool is_sealed_file_error(const Error& error) {
    return error.message().contains(NOT_SEALED) || error.message().contains(DOES_NOT_OPEN);
}

}  // namespace kov::vault
