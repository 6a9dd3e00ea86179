#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "platform/handle.h"
#include "platform/io_error.h"
#include "platform/path.h"

// The file operations of the operating system, one call each. Most code wants platform/whole_file.h instead.

namespace kov::platform {

/// Who may read a new file or folder. On Windows both inherit the rights of the folder above.
enum class Access {
    everyone,  ///< as the umask allows
    owner,     ///< 0600 or 0700, from the moment of creation
};

struct FileInfo {
    enum class Type { file, directory, link, other };

    Type type = Type::other;
    uint64_t size = 0;
    int64_t modified_ns = 0;  ///< Since 1970.
    uint64_t device = 0;
    uint64_t serial = 0;  ///< With `device`, tells a file from the one that replaced it.

    bool same_file(const FileInfo& other) const { return device == other.device && serial == other.serial; }
    friend bool operator==(const FileInfo&, const FileInfo&) = default;
};

/// An open file. It never keeps another process from renaming or deleting it, and no child process inherits it.
class File {
public:
    enum class Mode {
        read,
        update,          ///< read and write a file that exists
        open_or_create,  ///< read and write, keeping what is there
        create,          ///< write, emptying what is there
        create_new,      ///< write; fails with already_exists
    };

    static IoResult<File> open(const Path& path, Mode mode, Access access = Access::everyone);

    /// Fills `out` from the offset on, and returns how much it got: less only at the end of the file.
    IoResult<size_t> read_at(uint64_t offset, ByteSpan out) const;
    /// Reads on from the last read(), also from a pipe or device. 0 at the end.
    IoResult<size_t> read(ByteSpan out);
    IoResult<void> write_at(uint64_t offset, ByteView bytes);
    IoResult<void> resize(uint64_t size);
    /// Returns once the content is on the storage device.
    IoResult<void> sync();
    IoResult<FileInfo> info() const;

    /// Takes the operating system's exclusive lock, unless any other File holds it. It hinders nothing but other
    /// try_lock() calls, and ends when this File is closed or its process dies.
    IoResult<bool> try_lock();

private:
    explicit File(Handle handle) : handle_(std::move(handle)) {}
    IoResult<size_t> read_some_at(uint64_t offset, ByteSpan out) const;
    IoResult<size_t> write_some_at(uint64_t offset, ByteView bytes);

    Handle handle_;
};

/// Follows links.
IoResult<FileInfo> file_info(const Path& path);
/// Describes a link itself, not what it names.
IoResult<FileInfo> link_info(const Path& path);

/// False also when the path cannot be examined; use file_info() where that differs from absence.
bool path_exists(const Path& path);
bool is_file(const Path& path);
bool is_directory(const Path& path);

/// Makes the folder and those missing above it, durably. `access` applies to the last one only.
IoResult<void> create_directories(const Path& path, Access access = Access::everyone);
/// The paths of a folder's entries, sorted.
IoResult<std::vector<Path>> list_directory(const Path& path);
/// Returns once the renames, creations and removals in the folder are on the storage device.
IoResult<void> sync_directory(const Path& path);
/// sync_directory() of the folder that holds the path.
IoResult<void> sync_parent_directory(const Path& path);

/// One atomic step, after which `to` is what `from` was.
IoResult<void> rename_replacing(const Path& from, const Path& to);
/// The same, but fails with already_exists in place of replacing.
IoResult<void> rename_new(const Path& from, const Path& to);
/// A second name for the file. Some file systems have none to give.
IoResult<void> hard_link(const Path& existing, const Path& added);

IoResult<void> remove_file(const Path& path);
/// The folder must be empty.
IoResult<void> remove_directory(const Path& path);
/// Removes a file, or a folder with all in it. Links are removed, never followed.
IoResult<void> remove_tree(const Path& path);

}  // namespace kov::platform
