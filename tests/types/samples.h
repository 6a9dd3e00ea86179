#pragma once

#include <string>

#include "base/hex.h"
#include "base/json/value.h"
#include "platform/whole_file.h"
#include "support/data.h"
#include "support/results.h"

/// The files that tests/data/records/make_samples.py made without any of kov's code.
namespace kov::types {

inline std::string sample_text(const std::string& name) {
    return test::must(platform::read_text_file(test::data_path("records/" + name + ".json")));
}

template <class T>
T sample(const std::string& name) {
    return test::must(json::parse<T>(sample_text(name)));
}

inline std::string pinned_hex(const std::string& name) {
    return *sample<json::Object>("digests").at(name).as_string();
}

}  // namespace kov::types
