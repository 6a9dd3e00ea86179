#include "net/mix/route_picker.h"

#include <set>

#include "net/mix/directory.h"
#include "platform/random.h"

namespace kov::net {

Result<void> MixRoutePicker::refresh(UnixTime now) {
    // Taken before the reading, so that a change in between causes one reading too many and never one too few.
    const auto stamp = platform::file_info(mix_directory_path(data_));
    if (stamp && stamp_ == *stamp) return {};

    const MixDirectory directory = KOV_TRY(load_mix_directory(data_, now));
    std::set<std::string_view> keys;
    std::vector<Candidate> candidates;
    for (const MixHopAd& ad : directory.hops) {
        if (!keys.insert(ad.pk).second) continue;
        MixHop hop = KOV_TRY(parse_mix_hop(ad.addr + "=" + ad.pk));
        candidates.push_back({ad.until, std::move(hop)});
    }
    candidates_ = std::move(candidates);
    stamp_ = stamp ? std::optional(*stamp) : std::nullopt;
    return {};
}

Result<MixRoute> MixRoutePicker::pick_mix_route(UnixTime now) {
    KOV_TRY(refresh(now));
    std::erase_if(candidates_, [&](const Candidate& candidate) { return !is_live_mix_ad(candidate.until, now); });
    if (candidates_.size() < MIX_ROUTE_HOPS) {
        return fail("need {} live hops in the directory, have {}", MIX_ROUTE_HOPS, candidates_.size());
    }

    MixRoute route;
    for (size_t drawn = 0; drawn < MIX_ROUTE_HOPS; ++drawn) {
        std::swap(candidates_[drawn], candidates_[drawn + platform::random_below(candidates_.size() - drawn)]);
        route[drawn] = candidates_[drawn].hop;
    }
    return route;
}

}  // namespace kov::net
