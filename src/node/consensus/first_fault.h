#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kov::node {

/// The lowest index that has failed so far in a parallel loop. Later indexes can be skipped while earlier ones still
/// run, so the loop finds the same first fault as one in order.
class FirstFault {
public:
    bool lies_before(std::size_t index) const { return lowest_.load() < index; }

    /// How many of `count` indexes come before the fault.
    std::size_t clean_prefix(std::size_t count) const { return std::min(lowest_.load(), count); }

    void report(std::size_t index) {
        std::size_t lowest = lowest_.load();
        while (index < lowest && !lowest_.compare_exchange_weak(lowest, index)) {
        }
    }

private:
    std::atomic<std::size_t> lowest_ = SIZE_MAX;
};

}  // namespace kov::node
