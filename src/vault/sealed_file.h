#pragma once

#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"

/// The one form of a sealed file: "KOVSEAL1", a random 24-byte nonce, then XChaCha20-Poly1305 of the content. The
/// file's name is authenticated with it, so a file copied under another name does not open.
namespace kov::vault {

using FileKey = Secret<32>;

Bytes seal_private_file(const FileKey& key, std::string_view name, ByteView plaintext);

Result<SecretBytes> open_private_file(const FileKey& key, std::string_view name, ByteView sealed);

/// Whether `content` begins like a sealed file and goes on past the nonce.
bool looks_sealed(ByteView content);

/// Whether this is a failure of open_private_file: the bytes were read, but are not for this key and name.
bool is_sealed_file_error(const Error& error);

}  // namespace kov::vault
