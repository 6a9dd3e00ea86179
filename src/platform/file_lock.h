#pragma once

#include <chrono>

#include "platform/file.h"

namespace kov::platform {

/// A held lock file. Dropping it releases the lock and deletes the file.
class FileLockGuard {
public:
    FileLockGuard(FileLockGuard&& other) noexcept;
    FileLockGuard& operator=(FileLockGuard&&) = delete;
    ~FileLockGuard();

private:
    friend Result<FileLockGuard> acquire_file_lock(const Path&, std::chrono::milliseconds, std::chrono::seconds);
    FileLockGuard(Path path, File file, const FileInfo& identity)
        : path_(std::move(path)), file_(std::move(file)), identity_(identity) {}

    Path path_;  ///< Empty once moved from.
    File file_;
    FileInfo identity_;
};

/// Takes the lock file at the path, against other processes and other threads alike. It is not re-entrant.
///
/// The holder also keeps the operating system's lock on the file, so a holder at work is never robbed, however slow.
/// A file that nobody holds is broken at once when the process named in it is gone, and otherwise at `stale_age`.
/// After `wait_limit` the call fails with "another action is using <path> right now. Nothing was changed. Try again."
Result<FileLockGuard> acquire_file_lock(const Path& path, std::chrono::milliseconds wait_limit,
                                        std::chrono::seconds stale_age);

/// Takes "<file>.lock" with the usual limits (15 seconds; stale after 300), to read, change and replace a shared file.
Result<FileLockGuard> lock_shared_file(const Path& file);

}  // namespace kov::platform
