#include "platform/path.h"

#include <fmt/core.h>

#include <atomic>

#include "platform/process.h"

namespace kov::platform {

Path sibling_path_with_suffix(const Path& path, std::string_view suffix) {
    Path sibling = path.has_filename() ? path : path / "file";
    sibling += path_from_text(fmt::format(".{}", suffix));
    return sibling;
}

Path unique_sibling_path(const Path& path, std::string_view purpose) {
    static std::atomic<uint64_t> counter = 0;
    return sibling_path_with_suffix(path, fmt::format("{}-{}-{}", purpose, process_id(), counter++));
}

}  // namespace kov::platform
