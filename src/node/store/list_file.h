#pragma once

#include <vector>

#include "base/json/json.h"
#include "platform/whole_file.h"

namespace kov::node {

/// Reads one of the small files that hold a JSON list. A missing or damaged one is empty, so that it cannot keep the
/// folder from opening. One that cannot be read is an error, so that nobody replaces it with less than it holds.
template <class T>
Result<std::vector<T>> read_list_file(const Path& path) {
    auto bytes = platform::read_file(path);
    if (!bytes && bytes.error().not_found()) return std::vector<T>{};
    const Bytes text = KOV_TRY(prefixed(std::move(bytes), "read {}", path_text(path)));
    return json::parse<std::vector<T>>(ByteView(text)).value_or(std::vector<T>{});
}

}  // namespace kov::node
