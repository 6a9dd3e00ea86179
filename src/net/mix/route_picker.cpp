#include "net/mix/route_picker.h"

#include <set>

#include "base/arithmetic.h"
#include "net/mix/directory.h"
#include "platform/random.h"

namespace kov::net {
namespace {

/// A directory up to this size, a dozen hops or so, is read as soon as it changes.
constexpr uint64_t SMALL_DIRECTORY_BYTES = 1 << 20;
/// Reading this much takes about half as long as making a second's cover packets.
constexpr uint64_t READ_BYTES_PER_SECOND = 65'536;

}  // namespace

Result<MixRoute> pick_mix_route(const Path& data, UnixTime now) {
    MixRoutePicker picker(data);
    KOV_TRY(picker.follow_directory(now));
    return picker.pick_mix_route(now);
}

bool MixRoutePicker::is_reading_due(const platform::FileInfo& file, UnixTime now) const {
    if (!last_reading_) return true;
    if (last_reading_->succeeded && last_reading_->file == file) return false;
    // The smaller size counts, so that neither a first large directory nor the end of one has to wait.
    const uint64_t size = std::min(file.size, last_reading_->file.size);
    const uint64_t rest_seconds = saturating_sub(size, SMALL_DIRECTORY_BYTES) / READ_BYTES_PER_SECOND;
    return now < last_reading_->time || now - last_reading_->time >= rest_seconds;
}

Result<std::vector<MixRoutePicker::Candidate>> MixRoutePicker::read_candidates(UnixTime now) const {
    const MixDirectory directory = KOV_TRY(load_mix_directory(data_, now));
    std::set<std::string_view> keys;
    std::vector<Candidate> candidates;
    for (const MixHopAd& ad : directory.hops) {
        if (!keys.insert(ad.pk).second) continue;
        MixHop hop = KOV_TRY(parse_mix_hop(ad.addr + "=" + ad.pk));
        candidates.push_back({ad.until, std::move(hop)});
    }
    return candidates;
}

Result<void> MixRoutePicker::follow_directory(UnixTime now) {
    const auto file = platform::file_info(mix_directory_path(data_)).value_or(platform::FileInfo{});
    if (!is_reading_due(file, now)) return {};

    Result<std::vector<Candidate>> read = read_candidates(now);
    last_reading_ = Reading{now, file, read.has_value()};
    const std::scoped_lock guard(mutex_);
    candidates_.clear();
    candidates_ = KOV_TRY(std::move(read));
    return {};
}

Result<MixRoute> MixRoutePicker::pick_mix_route(UnixTime now) {
    const std::scoped_lock guard(mutex_);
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
