#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/scope_exit.h"
#include "base/utf8.h"
#include "platform/posix/system_call.h"

namespace kov {

std::string path_text(const Path& path) {
    return to_utf8_lossy(path.native());
}

Path path_from_text(std::string_view text) {
    return text;
}

}  // namespace kov

namespace kov::platform {
namespace {

using native::descriptor;
using native::system_action;
using native::system_call;

int open_flags(File::Mode mode) {
    switch (mode) {
        case File::Mode::read: return O_RDONLY;
        case File::Mode::update: return O_RDWR;
        case File::Mode::open_or_create: return O_RDWR | O_CREAT;
        case File::Mode::create: return O_WRONLY | O_CREAT | O_TRUNC;
        case File::Mode::create_new: return O_WRONLY | O_CREAT | O_EXCL;
    }
    panic("unknown file mode");
}

template <class Stat>
IoResult<FileInfo> describe(Stat stat_call) {
    struct stat status{};
    KOV_TRY(system_call([&] { return stat_call(&status); }));
    using enum FileInfo::Type;
    return FileInfo{
        .type = S_ISREG(status.st_mode)   ? file
                : S_ISDIR(status.st_mode) ? directory
                : S_ISLNK(status.st_mode) ? link
                                          : other,
        .size = static_cast<uint64_t>(status.st_size),
        .modified_ns =
            static_cast<int64_t>(static_cast<uint64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec),
        .device = status.st_dev,
        .serial = status.st_ino,
    };
}

}  // namespace

bool is_device_name(std::string_view) {
    return false;
}

bool file_names_are_case_sensitive() {
    return true;
}

IoResult<File> File::open(const Path& path, Mode mode, Access access) {
    const mode_t rights = access == Access::owner ? 0600 : 0666;
    const int opened = KOV_TRY(system_call([&] { return ::open(path.c_str(), open_flags(mode) | O_CLOEXEC, rights); }));
    return File(native::own_descriptor(opened));
}

IoResult<size_t> File::read_some_at(uint64_t offset, ByteSpan out) const {
    return system_call(
        [&] { return ::pread(descriptor(handle_), out.data(), out.size(), static_cast<off_t>(offset)); });
}

IoResult<size_t> File::read(ByteSpan out) {
    return system_call([&] { return ::read(descriptor(handle_), out.data(), out.size()); });
}

IoResult<size_t> File::write_some_at(uint64_t offset, ByteView bytes) {
    return system_call(
        [&] { return ::pwrite(descriptor(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
}

IoResult<void> File::resize(uint64_t size) {
    return system_action([&] { return ::ftruncate(descriptor(handle_), static_cast<off_t>(size)); });
}

IoResult<void> File::sync() {
    return system_action([&] { return ::fsync(descriptor(handle_)); });
}

IoResult<FileInfo> File::info() const {
    return describe([&](struct stat* status) { return ::fstat(descriptor(handle_), status); });
}

IoResult<bool> File::try_lock() {
    if (::flock(descriptor(handle_), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    return native::last_error();
}

IoResult<FileInfo> file_info(const Path& path) {
    return describe([&](struct stat* status) { return ::stat(path.c_str(), status); });
}

IoResult<FileInfo> link_info(const Path& path) {
    return describe([&](struct stat* status) { return ::lstat(path.c_str(), status); });
}

IoResult<void> native::create_directory(const Path& path, Access access) {
    return system_action([&] { return ::mkdir(path.c_str(), access == Access::owner ? 0700 : 0777); });
}

IoResult<std::vector<Path>> native::directory_entries(const Path& path) {
    DIR* const folder = ::opendir(path.c_str());
    if (folder == nullptr) return last_error();
    const ScopeExit close([&] { ::closedir(folder); });
    std::vector<Path> entries;
    for (;;) {
        errno = 0;
        const dirent* const entry = ::readdir(folder);
        if (entry == nullptr) break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") entries.push_back(path / name);
    }
    if (errno != 0) return last_error();
    return entries;
}

IoResult<void> sync_directory(const Path& path) {
    const Handle folder = native::own_descriptor(
        KOV_TRY(system_call([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); })));
    // EINVAL comes from file systems that have nothing to flush for a folder.
    return system_action([&] { return ::fsync(descriptor(folder)) == 0 || errno == EINVAL ? 0 : -1; });
}

IoResult<void> rename_replacing(const Path& from, const Path& to) {
    return system_action([&] { return ::rename(from.c_str(), to.c_str()); });
}

IoResult<void> rename_new(const Path& from, const Path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return native::last_error();
    // Network file systems lack that flag, but their links never replace either.
    KOV_TRY(hard_link(from, to));
    ignore_failure(remove_file(from));
    return {};
}

IoResult<void> hard_link(const Path& existing, const Path& added) {
    return system_action([&] { return ::link(existing.c_str(), added.c_str()); });
}

IoResult<void> remove_file(const Path& path) {
    return system_action([&] { return ::unlink(path.c_str()); });
}

IoResult<void> remove_directory(const Path& path) {
    return system_action([&] { return ::rmdir(path.c_str()); });
}

}  // namespace kov::platform
