#pragma once

#include <filesystem>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"
#include "types/sealed_text.h"

/// Destroying the body of a text that was dropped or has expired, so that neither disk nor memory keeps a copy.
namespace kov::node {

/// Encrypts under a key that is forgotten at once. The result is one tag longer than `data`.
SecretBytes encrypt_under_random_key(ByteView data);

/// Overwrites an existing file where it lies, three times and each time down to the device: with `replacement` and
/// random bytes after it, with random bytes, and with zeros. Leaves it empty.
Result<void> shred_file_contents(const std::filesystem::path& path, ByteView replacement = {});

/// Where older contents of a file may lie: "<path>.bak", and every "<path>.tmp-*" that a killed writer left.
std::vector<std::filesystem::path> leftover_copies(const std::filesystem::path& path);

/// Shreds and removes a file and its leftover_copies().
/// True when nothing is left at `path`.
bool shred_and_remove_file(const std::filesystem::path& path);

/// Wipes the ciphertext and leaves it empty.
void shred_sealed_text_ciphertext(types::SealedText& text);

}  // namespace kov::node
