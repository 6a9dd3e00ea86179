#pragma once

#include <chrono>
#include <map>
#include <mutex>

#include "net/mix/cell.h"

namespace kov::net {

inline constexpr size_t MAX_PARTIAL_MIX_MESSAGES = 1'024;
inline constexpr std::chrono::seconds PARTIAL_MIX_MESSAGE_LIFE{120};

/// Joins the cells that reach an exit hop, in whatever order they come. Any number of threads may share one.
class MixReassembly {
public:
    /// Gives the message that this fragment completes. The fragment is dropped when it disagrees with the first of its
    /// message about their number, or would begin one message too many.
    std::optional<Bytes> add(const MixFragment& fragment, std::chrono::steady_clock::time_point now);

private:
    struct PartialMixMessage {
        std::chrono::steady_clock::time_point created;
        uint16_t count;
        std::map<uint16_t, Bytes> fragments{};
    };

    std::mutex mutex_;
    std::map<uint64_t, PartialMixMessage> messages_;
};

}  // namespace kov::net
