#include "net/mix/directory.h"

#include <map>
#include <tuple>

#include "base/arithmetic.h"
#include "base/json/json.h"
#include "base/parallel.h"
#include "base/text.h"
#include "base/utf8.h"
#include "net/mix/hop.h"
#include "platform/file_lock.h"
#include "platform/whole_file.h"

namespace kov::net {
namespace {

constexpr std::string_view DIRECTORY_FILE = "mix-directory.json";
constexpr std::string_view SEQUENCE_FILE = "mix-ad-seq.txt";

/// Half again as much as any that a hop writes. The fields may be padded without harm to the signature, and a stranger
/// must not fill the disk that way.
constexpr size_t MAX_AD_BYTES = 131'072;

bool is_padded(const MixHopAd& ad) {
    return ad.pk.size() + ad.auth.size() + ad.sig.size() > MAX_AD_BYTES;
}

/// The last two rules only make every node choose alike, in whatever order it hears of them.
bool supersedes(const MixHopAd& ad, const MixHopAd& held) {
    return ad.auth == held.auth && std::tie(ad.seq, ad.until, held.addr) > std::tie(held.seq, held.until, ad.addr);
}

bool ranks_before(const MixHopAd& a, const MixHopAd& b) {
    return std::tie(b.until, a.pk) < std::tie(a.until, b.pk);
}

/// All that the file lists, dead or alive.
Result<MixDirectory> read_directory(const Path& file) {
    const auto text = KOV_TRY(platform::read_text_file_if_present(file));
    if (!text) return MixDirectory{};
    return prefixed(json::parse<MixDirectory>(*text), "{}", path_text(file));
}

Result<size_t> save_mix_directory(const MixDirectory& directory, const Path& file) {
    KOV_TRY(platform::write_file_atomic(file, json::to_pretty(directory)));
    return directory.hops.size();
}

std::vector<Bytes32> digests_of(const MixDirectory& directory) {
    std::vector<Bytes32> digests;
    digests.reserve(directory.hops.size());
    for (const MixHopAd& ad : directory.hops) digests.push_back(mix_hop_ad_digest(ad));
    return digests;
}

/// Only a signature of its own shows that the ring has used a number: anyone may claim its key under another root.
uint64_t last_signed_sequence(const MixDirectory& directory, const MixKeyRing& ring) {
    const std::string root = mix_ad_root_hex(ring);
    uint64_t last = 0;
    for (const MixHopAd& ad : directory.hops) {
        if (ad.auth == root && mix_hop_ad_is_valid(ad)) last = std::max(last, ad.seq);
    }
    return last;
}

/// The caller holds the directory's lock. `last` is the highest number known to be used, whatever the file says.
Result<uint64_t> take_sequence_number(const Path& data, uint64_t last) {
    const Path file = data / SEQUENCE_FILE;
    if (const auto text = KOV_TRY(prefixed(platform::read_text_file_if_present(file), "{}", path_text(file)))) {
        const auto stored = parse_unsigned<uint64_t>(trim(*text));
        if (!stored) return fail("{}: not a sequence number", path_text(file));
        last = std::max(last, *stored);
    }
    const uint64_t next = saturating_add(last, 1);
    KOV_TRY(platform::write_file_atomic(file, std::to_string(next)));
    return next;
}

void put_own_ad(MixDirectory& directory, MixHopAd own) {
    std::vector<MixHopAd>& hops = directory.hops;
    std::erase_if(hops, [&](const MixHopAd& ad) { return ad.pk == own.pk; });
    merge_mix_hop_ads(directory, {});
    if (hops.size() == MAX_MIX_DIRECTORY_HOPS) hops.pop_back();
    const auto place = std::ranges::lower_bound(hops, own, ranks_before);
    hops.insert(place, std::move(own));
}

}  // namespace

bool is_live_mix_ad(UnixTime until, UnixTime now) {
    return until > now && until - now <= MAX_MIX_AD_LIFE_SECONDS;
}

void drop_dead_mix_hop_ads(std::vector<MixHopAd>& ads, UnixTime now) {
    std::erase_if(ads, [&](const MixHopAd& ad) { return !is_live_mix_ad(ad.until, now) || is_padded(ad); });
    std::vector<uint8_t> is_valid(ads.size());
    parallel_for(ads.size(), [&](size_t index) { is_valid[index] = mix_hop_ad_is_valid(ads[index]); });

    std::vector<MixHopAd> kept;
    for (size_t index = 0; index < ads.size(); ++index) {
        if (is_valid[index]) kept.push_back(std::move(ads[index]));
    }
    ads = std::move(kept);
}

void merge_mix_hop_ads(MixDirectory& directory, std::vector<MixHopAd> incoming) {
    std::map<std::string_view, MixHopAd*> by_key;
    for (MixHopAd& ad : directory.hops) by_key[ad.pk] = &ad;
    for (MixHopAd& ad : incoming) {
        MixHopAd*& held = by_key[ad.pk];
        if (!held || supersedes(ad, *held)) held = &ad;
    }

    std::vector<MixHopAd> merged;
    merged.reserve(by_key.size());
    for (const auto& [key, ad] : by_key) merged.push_back(std::move(*ad));
    std::ranges::sort(merged, ranks_before);
    merged.resize(std::min(merged.size(), MAX_MIX_DIRECTORY_HOPS));
    directory.hops = std::move(merged);
}

Path mix_directory_path(const Path& data) {
    return data / DIRECTORY_FILE;
}

Result<MixDirectory> load_mix_directory(const Path& data, UnixTime now) {
    MixDirectory directory = KOV_TRY(read_directory(mix_directory_path(data)));
    drop_dead_mix_hop_ads(directory.hops, now);
    return directory;
}

Result<size_t> add_to_mix_directory(const Path& data, std::vector<MixHopAd> incoming, UnixTime now,
                                    IfUnreadable if_unreadable) {
    drop_dead_mix_hop_ads(incoming, now);
    const Path file = mix_directory_path(data);
    const auto lock = KOV_TRY(platform::lock_shared_file(file));

    Result<MixDirectory> listed = read_directory(file);
    if (!listed && if_unreadable == IfUnreadable::Fail) return fail(listed.error());
    MixDirectory directory = std::move(listed).value_or(MixDirectory{});
    const size_t listed_count = directory.hops.size();
    drop_dead_mix_hop_ads(directory.hops, now);
    const std::vector<Bytes32> kept = digests_of(directory);
    merge_mix_hop_ads(directory, std::move(incoming));

    // Every sync ends here, mostly with nothing new, and a new file makes every reader read it again.
    if (!kept.empty() && kept.size() == listed_count && digests_of(directory) == kept) return listed_count;
    return save_mix_directory(directory, file);
}

Result<size_t> publish_mix_hop_ad(const Path& data, std::string_view address, const MixKeyRing& ring, UnixTime now) {
    KOV_TRY(check_mix_address(address));
    const Path file = mix_directory_path(data);
    const auto lock = KOV_TRY(platform::lock_shared_file(file));

    MixDirectory directory = KOV_TRY(read_directory(file));
    const uint64_t seq = KOV_TRY(take_sequence_number(data, last_signed_sequence(directory, ring)));
    const UnixTime until = saturating_add(now, MIX_AD_LIFE_SECONDS);
    MixHopAd own =
        KOV_TRY(sign_mix_hop_ad({std::string(address), mix_public_key_hex(ring), seq, until, {}, {}}, ring.ad_seed));

    drop_dead_mix_hop_ads(directory.hops, now);
    put_own_ad(directory, std::move(own));
    return save_mix_directory(directory, file);
}

}  // namespace kov::net
