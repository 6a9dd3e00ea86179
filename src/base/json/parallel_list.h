#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/json.h"
#include "base/parallel.h"

namespace kov::json {

/// Cuts a document that is one list of objects or arrays into the texts of its elements, following only brackets
/// and quotes. The document is well-formed exactly when every piece is. Gives nothing for any other document.
std::optional<std::vector<std::string_view>> split_list(std::string_view text);

/// The same value or refusal as parse<std::vector<T>>(text), with the elements read on all cores.
template <class T>
Result<std::vector<T>> parse_list_in_parallel(std::string_view text) {
    if (const auto pieces = split_list(text)) {
        std::vector<T> elements(pieces->size());
        std::atomic<bool> refused = false;
        parallel_for(elements.size(), [&](size_t index) {
            Reader reader((*pieces)[index], Source::Document, 1);
            if (!refused && !(json::read(reader, elements[index]) && reader.finish())) refused = true;
        });
        if (!refused) return elements;
    }
    // Damage is rare, and only a reader that starts at the top can name the first fault and its place.
    return parse<std::vector<T>>(text);
}

}  // namespace kov::json
