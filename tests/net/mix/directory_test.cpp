#include "net/mix/directory.h"

#include <gmock/gmock.h>

#include <set>
#include <thread>

#include "base/hex.h"
#include "base/json/json.h"
#include "crypto/sha256.h"
#include "net/mix/directory_exchange.h"
#include "net/mix/route_picker.h"
#include "net/peer_test.h"
#include "support/folder_files.h"
#include "support/mix_samples.h"

namespace kov::net {
namespace {

using test::mix_ad;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;
using Ads = std::vector<MixHopAd>;

constexpr UnixTime NOW = 1'700'000'000;
constexpr uint64_t HOUR = 3'600;
constexpr UnixTime SOON = NOW + HOUR;

/// Unsigned, for merging, which leaves the signatures to its caller.
MixHopAd bare_ad(std::string pk, uint64_t seq, UnixTime until, std::string addr = "m", std::string auth = "root") {
    return {std::move(addr), std::move(pk), seq, until, std::move(auth), ""};
}

void write_directory(const Path& data, Ads ads) {
    must(platform::write_file_atomic(mix_directory_path(data), json::to_pretty(MixDirectory{std::move(ads)})));
}

/// Failures show whole advertisements otherwise, which are some 75,000 characters each.
std::vector<std::string> addresses(const Ads& ads) {
    std::vector<std::string> list;
    for (const MixHopAd& ad : ads) list.push_back(ad.addr);
    return list;
}

class MixDirectoryTest : public testing::Test {
protected:
    size_t add(Ads ads) { return must(add_to_mix_directory(data, std::move(ads), NOW, IfUnreadable::Fail)); }
    Ads load(UnixTime now = NOW) { return must(load_mix_directory(data, now)).hops; }
    Result<size_t> publish(std::string_view address = "hop:1", UnixTime now = NOW) {
        return publish_mix_hop_ad(data, address, test::mix_ring(1), now);
    }

    const test::TempFolder folder;
    const Path& data = folder.path();
};

TEST(MixHopText, IsSplitAtItsLastEqualsSign) {
    const MixHop hop = test::mix_route(" a=b:1").front();
    const std::string key = to_hex(hop.pk);
    EXPECT_EQ(must(parse_mix_hop(" a=b:1= " + key + "\n")), hop);

    const std::pair<std::string, std::string_view> cases[]{
        {"a:1", "hop must look like host:port=<hex key>"},
        {"a:1=abc", "hop key: Odd number of digits"},
        {"a:1=0g", "hop key: Invalid character 'g' at position 1"},
        {"a:1=" + key + "00", "hop key has the wrong length"},
        {std::string(64, 'a') + "=" + key, "hop address is too long"},
    };
    for (const auto& [text, refusal] : cases) EXPECT_EQ(outcome(parse_mix_hop(text)), refusal);
}

TEST(MixHopAd, AnyChangeSpoilsItEvenAfterItHasPassed) {
    const MixHopAd good = mix_ad({.until = SOON});
    ASSERT_TRUE(mix_hop_ad_is_valid(good));
    const std::function<void(MixHopAd&)> changes[]{
        [](MixHopAd& ad) { ad.addr = "evil:1"; },
        [](MixHopAd& ad) { ad.pk = mix_public_key_hex(test::mix_ring(2)); },
        [](MixHopAd& ad) { ad.pk += ' '; },
        [](MixHopAd& ad) { ++ad.seq; },
        [](MixHopAd& ad) { ++ad.until; },
        [](MixHopAd& ad) { ad.auth = mix_ad_root_hex(test::mix_ring(2)); },
        [](MixHopAd& ad) { ad.auth.clear(); },
        [](MixHopAd& ad) { ad.sig = mix_ad({.until = SOON, .seq = 2}).sig; },
        [](MixHopAd& ad) { ad.sig.clear(); },
        // The signed bytes stay the same, and only the border between two fields moves.
        [](MixHopAd& ad) { ad.addr += std::exchange(ad.pk, ad.pk.substr(2)).substr(0, 2); },
    };
    for (const auto& change : changes) {
        MixHopAd ad = good;
        change(ad);
        EXPECT_FALSE(mix_hop_ad_is_valid(ad)) << &change - changes;
    }
    const MixHopAd beyond_the_key{"a:1", good.pk, uint64_t{1} << 40, SOON, {}, {}};
    EXPECT_EQ(outcome(sign_mix_hop_ad(beyond_the_key, test::mix_ring(1).ad_seed)), "exhausted");
}

TEST(MixMerge, OnlyALaterWordOfTheSameRootReplacesAnEntry) {
    const MixHopAd held = bare_ad("k", 5, 100);
    const std::pair<MixHopAd, bool> cases[]{
        {bare_ad("k", 6, 50), true},
        {bare_ad("k", 4, 200), false},
        {bare_ad("k", 5, 101, "z"), true},
        {bare_ad("k", 5, 99, "a"), false},
        {bare_ad("k", 5, 100, "a"), true},
        {bare_ad("k", 5, 100, "ma"), false},
        {bare_ad("k", 9, 200, "a", "other root"), false},
    };
    for (const auto& [ad, replaces] : cases) {
        MixDirectory directory{{held}};
        merge_mix_hop_ads(directory, {ad});
        EXPECT_THAT(directory.hops, ElementsAre(replaces ? ad : held)) << json::to_compact(ad);
    }
}

TEST(MixMerge, AFullDirectoryKeepsThoseThatEndLastAndThenTheSmallerKeys) {
    MixDirectory directory;
    for (int key = 1'000; key < 5'096; ++key) directory.hops.push_back(bare_ad(std::to_string(key), 1, 100));
    merge_mix_hop_ads(directory, {bare_ad("0 early", 1, 99), bare_ad("9 late", 1, 101)});
    ASSERT_EQ(directory.hops.size(), 4'096u);
    EXPECT_EQ(directory.hops[0].pk, "9 late");
    EXPECT_EQ(directory.hops[1].pk, "1000");
    EXPECT_EQ(directory.hops.back().pk, "5094");
}

TEST_F(MixDirectoryTest, ForgedExpiredFarAndPaddedAdvertisementsArePassedOver) {
    Ads ads{
        mix_ad({.key = 1, .until = NOW + 1, .addr = "last second"}),
        mix_ad({.key = 2, .until = NOW + 72 * HOUR, .addr = "fast clock"}),
        mix_ad({.key = 3, .until = NOW, .addr = "expired"}),
        mix_ad({.key = 4, .until = NOW + 72 * HOUR + 1, .addr = "far"}),
        mix_ad({.key = 5, .until = SOON, .addr = "padded"}),
        mix_ad({.key = 6, .until = SOON}),
    };
    ads[4].sig.append(100'000, ' ');
    ads[5].addr = "forged";

    EXPECT_EQ(add(ads), 2u);
    EXPECT_THAT(addresses(load()), ElementsAre("fast clock", "last second"));
    write_directory(data, ads);
    EXPECT_THAT(addresses(load()), ElementsAre("last second", "fast clock")) << "nor is the file trusted";
}

TEST_F(MixDirectoryTest, OnlyAnUnaskedMergeReplacesADamagedFile) {
    EXPECT_THAT(load(), IsEmpty());
    must(platform::write_file_atomic(mix_directory_path(data), "{}"));
    const auto refusal = StartsWith(path_text(mix_directory_path(data)) + ": missing field `hops`");
    EXPECT_THAT(outcome(publish()), refusal);
    EXPECT_THAT(outcome(add_to_mix_directory(data, {}, NOW, IfUnreadable::Fail)), refusal);
    EXPECT_EQ(must(add_to_mix_directory(data, {mix_ad({.until = SOON})}, NOW, IfUnreadable::StartEmpty)), 1u);
}

TEST_F(MixDirectoryTest, TheFirstPublicationMatchesAnIndependentSigner) {
    EXPECT_EQ(must(publish()), 1u);
    // From tests/data/mix/make_samples.py.
    EXPECT_EQ(to_hex(crypto::sha256(bytes_of(test::file_text(mix_directory_path(data))))),
              "8aa8175a149c2115ec0dbdcd43b106baab7694878298b542d6ddc442607130e2");
}

TEST_F(MixDirectoryTest, NoSequenceNumberSignsTwice) {
    write_directory(data, {mix_ad({.until = NOW - 1, .seq = 7})});
    must(publish());
    EXPECT_EQ(load().at(0).seq, 8u) << "a folder without the counter goes by its own expired advertisement";

    must(platform::remove_file(mix_directory_path(data)));
    must(publish());
    EXPECT_EQ(load().at(0).seq, 9u);

    EXPECT_EQ(outcome(publish(std::string(64, 'a'))), "hop address is too long");
    must(platform::write_file_atomic(data / "mix-ad-seq.txt", "9x"));
    EXPECT_THAT(outcome(publish()), testing::EndsWith("mix-ad-seq.txt: not a sequence number"));
    EXPECT_EQ(load().at(0).seq, 9u);
}

TEST_F(MixDirectoryTest, TheOwnAdvertisementOustsASquatterWhoCannotSteerItsNumber) {
    add({mix_ad({.key = 1, .until = SOON, .seq = 900, .addr = "squatter", .signer = 2}),
         mix_ad({.key = 2, .until = SOON, .addr = "other", .signer = 2})});
    EXPECT_EQ(must(publish("own")), 2u);
    EXPECT_THAT(addresses(load()), ElementsAre("own", "other"));
    EXPECT_EQ(load().at(0).seq, 1u);
}

TEST_F(MixDirectoryTest, WritersAtOnceLoseNothing) {
    {
        std::vector<std::jthread> writers;
        for (uint32_t key = 2; key < 6; ++key) {
            writers.emplace_back([&, key] { add({mix_ad({.key = key, .until = SOON, .signer = 2})}); });
            writers.emplace_back([&] { must(publish("own")); });
        }
    }
    ASSERT_EQ(load().size(), 5u);
    EXPECT_EQ(load().at(0).seq, 4u);
}

TEST_F(MixDirectoryTest, RoutesHaveThreeLiveKeysInEveryOrderAndFollowTheFile) {
    const MixHopAd a = mix_ad({.key = 1, .until = SOON, .addr = "a"});
    const MixHopAd b = mix_ad({.key = 2, .until = SOON, .addr = "b"});
    write_directory(data, {a, b, a, mix_ad({.key = 2, .until = SOON, .seq = 2, .addr = "b again"})});
    MixRoutePicker picker(data);
    must(picker.follow_directory(NOW));
    EXPECT_EQ(outcome(picker.pick_mix_route(NOW)), "need 3 live hops in the directory, have 2");

    write_directory(data, {a, b, mix_ad({.key = 3, .until = NOW + 1, .addr = "c"})});
    must(picker.follow_directory(NOW));
    std::set<std::string> orders;
    for (int draw = 0; draw < 300; ++draw) {
        const MixRoute route = must(picker.pick_mix_route(NOW));
        orders.insert(route[0].addr + route[1].addr + route[2].addr);
    }
    EXPECT_THAT(orders, ElementsAre("abc", "acb", "bac", "bca", "cab", "cba"));
    EXPECT_EQ(outcome(picker.pick_mix_route(NOW + 1)), "need 3 live hops in the directory, have 2");
}

TEST_F(MixDirectoryTest, ALargeDirectoryIsReadAgainOnlyAfterARest) {
    const auto write_large = [&](const std::string& addr) {
        MixDirectory directory;
        for (const uint32_t key : {1, 2, 3})
            directory.hops.push_back(mix_ad({.key = key, .until = SOON, .addr = addr}));
        must(platform::write_file_atomic(mix_directory_path(data), json::to_pretty(directory).append(2 << 20, ' ')));
    };
    MixRoutePicker picker(data);
    const auto entry_at = [&](UnixTime now) {
        must(picker.follow_directory(now));
        return must(picker.pick_mix_route(now)).front().addr;
    };
    must(picker.follow_directory(NOW));
    write_large("first");
    EXPECT_EQ(entry_at(NOW), "first");
    write_large("second");
    EXPECT_EQ(entry_at(NOW + 10), "first");
    EXPECT_EQ(entry_at(NOW + 30), "second");

    must(platform::write_file_atomic(mix_directory_path(data), "{}"));
    EXPECT_FALSE(picker.follow_directory(NOW + 30));
    EXPECT_EQ(outcome(picker.pick_mix_route(NOW + 30)), "need 3 live hops in the directory, have 0");
}

TEST_F(MixDirectoryTest, AMergeReplacesTheFileOnlyWhenThatChangesIt) {
    const MixHopAd known = mix_ad({.until = SOON});
    MixHopAd spoiled = known;
    spoiled.sig.clear();
    const std::pair<MixHopAd, bool> listed_and_replaced[]{
        {known, false}, {spoiled, true}, {mix_ad({.until = SOON - 1}), true}};
    for (const auto& [listed, replaced] : listed_and_replaced) {
        write_directory(data, {listed});
        const platform::FileInfo before = must(platform::file_info(mix_directory_path(data)));
        EXPECT_EQ(add({known}), 1u);
        EXPECT_EQ(must(platform::file_info(mix_directory_path(data))) != before, replaced);
    }
}

class MixExchange : public PeerTest {
protected:
    const UnixTime until = platform::unix_now() + HOUR;
};

TEST_F(MixExchange, APushedDirectoryIsMergedAndHandedOn) {
    MixHopAd forged = mix_ad({.key = 2, .until = until});
    forged.addr = "forged";
    PeerConnection peer = connect();
    must(send_peer_msg(peer.link, msg::MixDir{{mix_ad({.until = until, .seq = 2, .addr = "new"}), forged}}));
    must(send_peer_msg(peer.link, msg::MixDir{{mix_ad({.until = until, .seq = 1, .addr = "outdated"})}}));
    const auto answer = must(ask_peer<msg::MixDir>(peer.link, msg::GetMixDir{}, "no directory"));
    EXPECT_THAT(addresses(answer.hops), ElementsAre("new"));
}

TEST_F(MixExchange, ADirectoryTooLargeForAMessageTravelsAsFarAsItFits) {
    Ads ads;
    for (uint32_t key = 0; key < 115; ++key) ads.push_back(mix_ad({.key = key, .until = until}));
    write_directory(seed.folder.path(), ads);
    const size_t pulled = must(pull_mix_directory_from_peer(address, local.folder.path(), local.context));
    EXPECT_GT(pulled, 105u);
    EXPECT_LT(pulled, ads.size());
}

TEST_F(MixExchange, AnotherKindOfAnswerChangesNothing) {
    const ScriptedPeer peer(msg::Hello{}, [](const PeerMsg&) { return msg::Cover{}; });
    EXPECT_EQ(must(pull_mix_directory_from_peer(peer.address(), local.folder.path(), local.context)), 0u);
    EXPECT_FALSE(platform::path_exists(mix_directory_path(local.folder.path())));
}

}  // namespace
}  // namespace kov::net
