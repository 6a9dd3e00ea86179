#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret.h"
#include "platform/file.h"

// Reading, replacing and destroying files as a whole.

namespace kov::platform {

IoResult<Bytes> read_file(const Path& path);
IoResult<SecretBytes> read_secret_file(const Path& path);
/// Fails with "stream did not contain valid UTF-8" for a file that is not text.
IoResult<std::string> read_text_file(const Path& path);
/// As read_text_file(), but a missing file is no failure.
IoResult<std::optional<std::string>> read_text_file_if_present(const Path& path);

/// Replaces the file, so that every reader, and every restart after a crash, finds all of the old content or all of
/// the new. On success the new content is on the storage device. Missing folders are created.
///
/// Fails with "create <folder>: <cause>" or "write <path>: <cause>". A crash leaves at worst a stray "*.tmp-*" file.
Result<void> write_file_atomic(const Path& path, ByteView bytes, Access access = Access::everyone);
Result<void> write_file_atomic(const Path& path, std::string_view text, Access access = Access::everyone);

/// As write_file_atomic(), but never replaces: of all who race to create the file, exactly one gets true.
Result<bool> create_file_atomic(const Path& path, ByteView bytes, Access access = Access::everyone);

/// The "<path>.tmp-*" files: those that killed writers have left, and those of writers still at work.
std::vector<Path> temporary_siblings(const Path& path);

/// rename_replacing(), tried again while another process holds the target for a moment, and then made durable.
IoResult<void> publish_file(const Path& from, const Path& to);

/// Zeroes the old content and writes the new inside the same file. A crash leaves a mix, so this is for shredding only.
IoResult<void> overwrite_file_in_place(const Path& path, ByteView bytes);

/// Zeroes the file and deletes it; of a link, only deletes the link. True when the file is gone afterwards.
bool scrub_and_remove_file(const Path& path);

}  // namespace kov::platform
