#include "platform/file.h"

#include "platform/native.h"

namespace kov::platform {
namespace {

bool has_type(const Path& path, FileInfo::Type type) {
    const auto info = file_info(path);
    return info && info->type == type;
}

}  // namespace

IoResult<size_t> File::read_at(uint64_t offset, ByteSpan out) const {
    size_t filled = 0;
    while (filled < out.size()) {
        const size_t got = KOV_TRY(read_some_at(offset + filled, out.subspan(filled)));
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

IoResult<void> File::write_at(uint64_t offset, ByteView bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const size_t written = KOV_TRY(write_some_at(offset + done, bytes.subspan(done)));
        done += written;
    }
    return {};
}

bool path_exists(const Path& path) {
    return file_info(path).has_value();
}

bool is_file(const Path& path) {
    return has_type(path, FileInfo::Type::file);
}

bool is_directory(const Path& path) {
    return has_type(path, FileInfo::Type::directory);
}

IoResult<void> create_directories(const Path& path, Access access) {
    if (path.empty() || platform::is_directory(path)) return {};
    if (!path.has_filename() && path.has_relative_path()) return create_directories(path.parent_path(), access);

    auto created = native::create_directory(path, access);
    if (!created && created.error().not_found() && path.has_relative_path()) {
        KOV_TRY(create_directories(path.parent_path(), Access::everyone));
        created = native::create_directory(path, access);
    }
    // Another process may have won the race.
    if (!created && !platform::is_directory(path)) return created;
    return sync_parent_directory(path);
}

IoResult<std::vector<Path>> list_directory(const Path& path) {
    auto entries = KOV_TRY(native::directory_entries(path));
    std::ranges::sort(entries, {}, [](const Path& entry) -> const auto& { return entry.native(); });
    return entries;
}

IoResult<void> sync_parent_directory(const Path& path) {
    return sync_directory(path.has_parent_path() ? path.parent_path() : Path("."));
}

IoResult<void> remove_tree(const Path& path) {
    if (KOV_TRY(link_info(path)).type != FileInfo::Type::directory) return remove_file(path);
    const auto entries = KOV_TRY(native::directory_entries(path));
    for (const Path& entry : entries) KOV_TRY(remove_tree(entry));
    return remove_directory(path);
}

}  // namespace kov::platform
