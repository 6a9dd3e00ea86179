#pragma once

#include <string>
#include <string_view>

#include "base/json/json.h"

namespace kov::test {

/// What `text` reads as, written compactly, or the refusal.
template <class T>
std::string json_outcome(std::string_view text, json::Source source = json::Source::Document) {
    const Result<T> value = json::parse<T>(text, source);
    return value ? json::to_compact(*value) : value.error().message();
}

struct JsonCase {
    std::string text;
    std::string expected;
};

}  // namespace kov::test
