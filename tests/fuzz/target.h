#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.h"

/// The readers of outside bytes, each behind a function that takes any bytes. `fuzzer` searches for inputs that break
/// one, and `fuzz_tests` replays the seeds and the kept corpus.
namespace kov::fuzz {

using Seeds = std::vector<Bytes>;

struct Target {
    std::string_view name;
    /// Tells whether the reader accepted the input. A broken promise panics, as a fault of the reader itself does.
    bool (*run)(ByteView input);
    /// Inputs that are accepted, made by the program's own writers.
    Seeds (*seeds)();
    size_t max_input_bytes = 4'096;
    /// Mutations then follow the brackets.
    bool is_json = false;
};

std::span<const Target* const> all_targets();

}  // namespace kov::fuzz
