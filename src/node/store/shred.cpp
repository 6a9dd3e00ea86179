#include "node/store/shred.h"

#include <algorithm>
#include <utility>

#include "base/secret.h"
#include "crypto/aead.h"
#include "platform/random.h"
#include "platform/whole_file.h"

namespace kov::node {

using platform::File;

namespace {

constexpr std::uint64_t CHUNK_BYTES = 1 << 20;

enum class Filling { Random, Zeros };

Result<void> overwrite_and_sync(File& file, std::uint64_t begin, std::uint64_t end, Filling filling) {
    // Like every buffer that shredding fills, it is wiped when it is released.
    SecretBytes chunk;
    for (std::uint64_t offset = begin; offset < end; offset += chunk.size()) {
        chunk.resize(std::min(end - offset, CHUNK_BYTES));
        if (filling == Filling::Random) platform::random_fill(chunk);
        KOV_TRY(file.write_at(offset, chunk));
    }
    KOV_TRY(file.sync());
    return {};
}

/// A link is only removed: what it names is not ours to destroy.
void destroy(const Path& path) {
    const auto info = platform::link_info(path);
    if (!info) return;
    if (info->type == platform::FileInfo::Type::file) ignore_failure(shred_file_contents(path));
    ignore_failure(platform::remove_file(path));
}

}  // namespace

SecretBytes encrypt_under_random_key(ByteView data) {
    const Wiped<crypto::XChaChaNonce> nonce{platform::random_array<sizeof(crypto::XChaChaNonce)>()};
    SecretBytes sealed(data.size() + crypto::AEAD_TAG_BYTES);
    crypto::aead_seal_into(sealed, platform::random_secret<crypto::AeadKey::size()>(), nonce, {}, data);
    return sealed;
}

Result<void> shred_file_contents(const Path& path, ByteView replacement) {
    const auto info = platform::file_info(path);
    const std::uint64_t length = std::max<std::uint64_t>(info ? info->size : 0, replacement.size());
    if (length == 0) return {};

    File file = KOV_TRY(File::open(path, File::Mode::update));
    KOV_TRY(file.write_at(0, replacement));
    KOV_TRY(overwrite_and_sync(file, replacement.size(), length, Filling::Random));
    KOV_TRY(overwrite_and_sync(file, 0, length, Filling::Random));
    KOV_TRY(overwrite_and_sync(file, 0, length, Filling::Zeros));
    KOV_TRY(file.resize(0));
    KOV_TRY(file.sync());
    return {};
}

std::vector<Path> leftover_copies(const Path& path) {
    std::vector<Path> copies = platform::temporary_siblings(path);
    copies.push_back(platform::sibling_path_with_suffix(path, "bak"));
    return copies;
}

bool shred_and_remove_file(const Path& path) {
    destroy(path);
    for (const Path& copy : leftover_copies(path)) destroy(copy);
    return !platform::path_exists(path);
}

void shred_sealed_text_ciphertext(types::SealedText& text) {
    Bytes ciphertext = std::exchange(text.enc.ciphertext, {});
    // A body that was cut short still lies in the spare capacity.
    ciphertext.resize(ciphertext.capacity());
    wipe(ciphertext);
}

}  // namespace kov::node
