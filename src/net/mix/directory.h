#pragma once

#include <string_view>
#include <vector>

#include "net/mix/hop_ad.h"

/// The hops that a node knows, in "mix-directory.json". Every change reads, merges and replaces the file under its
/// lock, so threads and processes lose nothing of each other's.
namespace kov::net {

using types::MixDirectory;

inline constexpr size_t MAX_MIX_DIRECTORY_HOPS = 4'096;

inline constexpr uint64_t MIX_AD_LIFE_SECONDS = 48 * 3'600;
/// A day more, for clocks that differ. A full directory keeps those that end last, so without a limit a few lies about
/// the end would push out every honest hop for good.
inline constexpr uint64_t MAX_MIX_AD_LIFE_SECONDS = MIX_AD_LIFE_SECONDS + 24 * 3'600;

/// Whether an advertisement that ends at `until` counts at this time.
bool is_live_mix_ad(UnixTime until, UnixTime now);

/// Keeps, in their order, those that are live and valid.
void drop_dead_mix_hop_ads(std::vector<MixHopAd>& ads, UnixTime now);

/// Leaves one advertisement for each key, the latest of the root that first held it, with those that end last in front.
/// Both lists must have passed drop_dead_mix_hop_ads().
void merge_mix_hop_ads(MixDirectory& directory, std::vector<MixHopAd> incoming);

Path mix_directory_path(const Path& data);

/// The live and valid advertisements of the file. A folder without one has none.
Result<MixDirectory> load_mix_directory(const Path& data, UnixTime now);

enum class IfUnreadable : uint8_t { Fail, StartEmpty };

/// Merges a stranger's advertisements into the file. Gives the number that it holds afterwards.
Result<size_t> add_to_mix_directory(const Path& data, std::vector<MixHopAd> incoming, UnixTime now,
                                    IfUnreadable if_unreadable);

/// Signs a fresh advertisement and puts it in the place of whatever the file says of the ring's key. Gives the number
/// that the file holds afterwards.
///
/// The sequence number is stored in "mix-ad-seq.txt" before it signs, so it is never used twice.
Result<size_t> publish_mix_hop_ad(const Path& data, std::string_view address, const MixKeyRing& ring, UnixTime now);

}  // namespace kov::net
