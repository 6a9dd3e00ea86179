#include "platform/whole_file.h"

#include <thread>

#include "base/scope_exit.h"
#include "base/utf8.h"

namespace kov::platform {
namespace {

constexpr int RENAME_ATTEMPTS = 8;
constexpr std::chrono::milliseconds RENAME_PAUSE_STEP{15};
constexpr size_t ZERO_CHUNK_BYTES = 1 << 20;

template <class Buffer>
IoResult<Buffer> read_all(const Path& path) {
    File file = KOV_TRY(File::open(path, File::Mode::read));
    // The size is only a hint, as the file may be a pipe or still growing. One spare byte lets the end show.
    Buffer content(KOV_TRY(file.info()).size + 1, 0);
    size_t filled = 0;
    for (;;) {
        if (filled == content.size()) content.resize(2 * filled + 4096);
        const size_t got =
            KOV_TRY(file.read({reinterpret_cast<uint8_t*>(content.data()) + filled, content.size() - filled}));
        if (got == 0) break;
        filled += got;
    }
    content.resize(filled);
    return content;
}

IoResult<void> write_durably(const Path& path, ByteView bytes, Access access) {
    auto file = File::open(path, File::Mode::create_new, access);
    if (!file && file.error().already_exists()) {
        // A dead process with our id left it. It is not reused, since it may have wider rights or be a link.
        KOV_TRY(remove_file(path));
        file = File::open(path, File::Mode::create_new, access);
    }
    if (!file) return fail(file.error());
    KOV_TRY(file->write_at(0, bytes));
    return file->sync();
}

/// On Windows a rename fails for as long as a scanner or an indexer holds either file, as they do with fresh ones.
IoResult<void> rename_patiently(decltype(rename_new) rename, const Path& from, const Path& to) {
    for (int attempt = 1;; ++attempt) {
        auto renamed = rename(from, to);
        if (renamed || renamed.error().already_exists() || attempt == RENAME_ATTEMPTS) return renamed;
        std::this_thread::sleep_for(attempt * RENAME_PAUSE_STEP);
    }
}

/// Writes a temporary sibling and has `publish` move it into place.
template <class Publish>
Result<bool> write_through_temporary(const Path& path, ByteView bytes, Access access, Publish publish) {
    KOV_TRY(
        prefixed(create_directories(path.parent_path(), Access::everyone), "create {}", path_text(path.parent_path())));
    const Path temporary = unique_sibling_path(path, "tmp");
    ScopeExit discard([&] { ignore_failure(remove_file(temporary)); });
    KOV_TRY(prefixed(write_durably(temporary, bytes, access), "write {}", path_text(path)));
    const bool published = KOV_TRY(prefixed(publish(temporary), "write {}", path_text(path)));
    if (published) discard.dismiss();
    return published;
}

IoResult<void> write_zeros(File& file, uint64_t from, uint64_t to) {
    const Bytes zeros(std::min<uint64_t>(to - from, ZERO_CHUNK_BYTES));
    for (uint64_t offset = from; offset < to; offset += zeros.size()) {
        KOV_TRY(file.write_at(offset, ByteView(zeros).first(std::min<uint64_t>(zeros.size(), to - offset))));
    }
    return {};
}

}  // namespace

IoResult<Bytes> read_file(const Path& path) {
    return read_all<Bytes>(path);
}

IoResult<SecretBytes> read_secret_file(const Path& path) {
    return read_all<SecretBytes>(path);
}

IoResult<std::string> read_text_file(const Path& path) {
    std::string text = KOV_TRY(read_all<std::string>(path));
    if (!is_utf8(text)) return fail(IoError(IoError::Kind::other, "stream did not contain valid UTF-8"));
    return text;
}

IoResult<std::optional<std::string>> read_text_file_if_present(const Path& path) {
    auto text = read_text_file(path);
    if (!text && text.error().not_found()) return std::nullopt;
    return std::optional(KOV_TRY(std::move(text)));
}

IoResult<void> publish_file(const Path& from, const Path& to) {
    KOV_TRY(rename_patiently(rename_replacing, from, to));
    return sync_parent_directory(to);
}

Result<void> write_file_atomic(const Path& path, ByteView bytes, Access access) {
    KOV_TRY(write_through_temporary(path, bytes, access, [&](const Path& temporary) -> IoResult<bool> {
        KOV_TRY(publish_file(temporary, path));
        return true;
    }));
    return {};
}

Result<void> write_file_atomic(const Path& path, std::string_view text, Access access) {
    return write_file_atomic(path, bytes_of(text), access);
}

Result<bool> create_file_atomic(const Path& path, ByteView bytes, Access access) {
    return write_through_temporary(path, bytes, access, [&](const Path& temporary) -> IoResult<bool> {
        const auto renamed = rename_patiently(rename_new, temporary, path);
        if (!renamed && !renamed.error().already_exists()) return fail(renamed.error());
        // The loser flushes too: it is about to rely on a file that the winner may not have made durable yet.
        KOV_TRY(sync_parent_directory(path));
        return renamed.has_value();
    });
}

std::vector<Path> temporary_siblings(const Path& path) {
    const std::string prefix = path_text(path.filename()) + ".tmp-";
    auto entries = list_directory(path.has_parent_path() ? path.parent_path() : ".").value_or(std::vector<Path>{});
    std::erase_if(entries, [&](const Path& entry) { return !path_text(entry.filename()).starts_with(prefix); });
    return entries;
}

IoResult<void> overwrite_file_in_place(const Path& path, ByteView bytes) {
    const auto info = file_info(path);
    const uint64_t size = std::max<uint64_t>(info ? info->size : 0, bytes.size());
    if (size == 0) return {};

    File file = KOV_TRY(File::open(path, File::Mode::update));
    KOV_TRY(file.write_at(0, bytes));
    KOV_TRY(write_zeros(file, bytes.size(), size));
    KOV_TRY(file.sync());
    KOV_TRY(write_zeros(file, 0, size));
    KOV_TRY(file.sync());
    KOV_TRY(file.resize(bytes.size()));
    KOV_TRY(file.write_at(0, bytes));
    return file.sync();
}

bool scrub_and_remove_file(const Path& path) {
    const auto info = link_info(path);
    if (info && info->type == FileInfo::Type::file) ignore_failure(overwrite_file_in_place(path, {}));
    ignore_failure(remove_file(path));
    return !link_info(path).has_value();
}

}  // namespace kov::platform
