#pragma once

#include <cstdint>
#include <utility>

#include "base/result.h"
#include "platform/path.h"

namespace kov::miner {

/// "mine.lock", which names the one process that mines on a folder and the height that it is at. Dropping the guard
/// deletes the file.
class MineLock {
public:
    MineLock(MineLock&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    MineLock& operator=(MineLock&&) = delete;
    ~MineLock();

private:
    friend Result<MineLock> acquire_mine_lock(const Path& data, std::uint64_t height);
    explicit MineLock(Path path) : path_(std::move(path)) {}

    /// Empty once moved from.
    Path path_;
};

/// Does not wait for another miner. A lock that names no living process is broken.
Result<MineLock> acquire_mine_lock(const Path& data, std::uint64_t height);

}  // namespace kov::miner
