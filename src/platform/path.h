#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kov {

using Path = std::filesystem::path;

/// The path as UTF-8, for messages; what is not text becomes U+FFFD.
std::string path_text(const Path& path);

/// The path that an argument or a setting names.
Path path_from_text(std::string_view text);

}  // namespace kov

namespace kov::platform {

/// "folder/name.suffix" for "folder/name"; "file" stands in for a missing name.
Path sibling_path_with_suffix(const Path& path, std::string_view suffix);

/// A sibling "name.<purpose>-<process id>-<counter>" that no other call, in any live process, is given.
Path unique_sibling_path(const Path& path, std::string_view purpose);

/// Whether this system takes the name for a device (CON, NUL.txt, COM1 and so on) and not a file.
bool is_device_name(std::string_view name);

/// Whether this system's file names tell "a" from "A".
bool file_names_are_case_sensitive();

}  // namespace kov::platform
