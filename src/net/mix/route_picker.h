#pragma once

#include <optional>
#include <vector>

#include "net/mix/hop.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace kov::net {

/// Draws routes from a folder's directory, for one thread at a time. It reads the file again only once that has
/// changed, so a route costs about the same however many hops there are.
class MixRoutePicker {
public:
    explicit MixRoutePicker(Path data) : data_(std::move(data)) {}

    /// Three live hops with different keys; every choice and order is equally likely.
    Result<MixRoute> pick_mix_route(UnixTime now);

private:
    struct Candidate {
        UnixTime until;
        MixHop hop;
    };

    Result<void> refresh(UnixTime now);

    Path data_;
    /// The file as it was when `candidates_` came from it.
    std::optional<platform::FileInfo> stamp_;
    std::vector<Candidate> candidates_;
};

}  // namespace kov::net
