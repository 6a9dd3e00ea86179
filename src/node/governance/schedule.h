#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "node/consensus/chain_view.h"
#include "node/governance/authority.h"

/// What the traffic caps and the media fees have in common: a sealed change that waits for its height.
namespace kov::node {

/// Everyone has this many heights to see a raise coming. A cut holds from the next height.
inline constexpr std::uint64_t RAISE_DELAY_HEIGHTS = 64;

std::uint64_t activation_height(std::uint64_t height, bool raise);

/// The node whose schedules are read or changed. They lie in its authority's folder; without one, they cannot change.
struct Governor {
    Authority& authority;
    const ChainView& chain;
    std::uint64_t height = 0;
};

/// Whether the schedule holds a change that is in force at `height`.
template <class Schedule>
bool is_change_due(const Schedule& schedule, std::uint64_t height) {
    return schedule.pending && height >= schedule.pending->activate_at;
}

/// An XMSS^MT seal over a change, verified as every reader will verify it. `subject` names the schedule in the refusal
/// of a seal that does not come from `signer`.
Result<Bytes> seal_schedule_change(const Governor& node, const AuthorityLock& lock, const types::Digest& digest,
                                   const types::SovereignId& signer, std::string_view subject);

}  // namespace kov::node
