#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "net/mix/hop.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace kov::net {

/// Three live hops of the folder's directory, with different keys. Every choice and order is equally likely.
Result<MixRoute> pick_mix_route(const Path& data, UnixTime now);

/// For whoever needs routes all the time. One thread may follow the file while others draw, and a draw never waits for
/// a reading.
class MixRoutePicker {
public:
    explicit MixRoutePicker(Path data) : data_(std::move(data)) {}

    /// Reads the directory if it has changed. A hop changes its own twice a minute, while an advertisement lasts for
    /// days, so a large one is read only as often as keeps that cheaper than the cover packets in between: about every
    /// twenty minutes with 1,000 hops. After a failure there are no routes until a reading succeeds.
    Result<void> follow_directory(UnixTime now);

    /// From what was last read.
    Result<MixRoute> pick_mix_route(UnixTime now);

private:
    struct Candidate {
        UnixTime until;
        MixHop hop;
    };

    struct Reading {
        UnixTime time;
        /// Taken before the reading, so that a change in between causes one too many and never one too few.
        platform::FileInfo file;
        bool succeeded;
    };

    bool is_reading_due(const platform::FileInfo& file, UnixTime now) const;
    Result<std::vector<Candidate>> read_candidates(UnixTime now) const;

    const Path data_;
    std::optional<Reading> last_reading_;

    std::mutex mutex_;
    std::vector<Candidate> candidates_;
};

}  // namespace kov::net
