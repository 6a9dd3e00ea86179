#pragma once

#include <functional>
#include <string_view>

namespace kov::miner {

/// Where the miner tells what it is doing. Each call is one line without its line break, on the caller's thread.
struct Report {
    std::function<void(std::string_view)> progress;
    /// Something went wrong that costs no block.
    std::function<void(std::string_view)> warning;
};

}  // namespace kov::miner
