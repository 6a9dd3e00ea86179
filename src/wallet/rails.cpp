#include "wallet/rails.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "spend/note_cap.h"

namespace kov::wallet {
namespace {

template <class Map>
typename Map::mapped_type entry_or_zero(const Map& map, const types::OwnerTag& owner) {
    const auto entry = map.find(owner);
    return entry == map.end() ? typename Map::mapped_type{} : entry->second;
}

std::uint64_t share_of(std::uint64_t amount, std::uint64_t basis_points) {
    return saturating_mul(amount, basis_points) / spend::RATE_SCALE;
}

}  // namespace

std::uint64_t Rails::peer_left() const {
    return saturating_sub(peer_allow, peer_spent);
}

std::uint64_t Rails::combined_left() const {
    return saturating_sub(combined_allow, combined_spent);
}

std::uint64_t Rails::left() const {
    return std::min(peer_left(), combined_left());
}

Rails rails_of(const node::LedgerPolicy& policy, const types::OwnerTag& owner, std::uint64_t balance) {
    const std::uint64_t snapshot = std::max(balance, entry_or_zero(policy.snapshots, owner));
    const node::SpendTrack spent = entry_or_zero(policy.spent, owner);
    return {
        .snapshot = snapshot,
        .peer_allow = share_of(snapshot, node::RAIL.peer_bps),
        .peer_spent = spent.peer,
        .combined_allow = share_of(snapshot, node::RAIL.combined_bps),
        .combined_spent = saturating_add(spent.peer, spent.market),
    };
}

}  // namespace kov::wallet
