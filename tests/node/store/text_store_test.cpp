#include "node/store/text_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json/json.h"
#include "node/store/chain_texts.h"
#include "node/store/schedule_files.h"
#include "node/store/shred.h"
#include "platform/whole_file.h"
#include "support/blocks.h"
#include "support/results.h"
#include "support/temp_folder.h"

namespace kov::node {
namespace {

using namespace test;
using testing::UnorderedElementsAre;
using types::SealedText;

/// Of sample_text(0xAB).
Path body_file(const TempFolder& folder) {
    std::string name;
    for (int i = 0; i < 32; ++i) name += "ab";
    return folder / "texts" / "ab" / "ab" / (name + ".json");
}

SealedText entry(std::uint8_t number) {
    return types::sealed_text_without_body(sample_text(number));
}

SealedText text_of_size(std::size_t size) {
    SealedText text;
    text.enc.ciphertext.resize(size);
    return text;
}

/// Carries `texts` as its first pack and names `pack` as its second.
SharedBlock block_at(std::uint64_t time, TextPack texts, const TextPack& pack = {},
                     std::vector<types::TextDrop> drops = {}) {
    types::Block block;
    block.header.timestamp = time;
    if (!pack.empty()) block.text_packs = {types::text_root_v2(texts), types::text_root_v2(pack)};
    block.texts = std::move(texts);
    block.drops = std::move(drops);
    return share_block(block);
}

TEST(TextStore, KeepsABodyUntilItIsShreddedAndNeverSwapsItForAnother) {
    const TempFolder folder;
    TextStore store(folder.path());
    SealedText body = sample_text(1);
    EXPECT_TRUE(must(store.store_body(body)));
    body.sent_at = 5;
    EXPECT_FALSE(must(store.store_body(body)));
    SealedText impostor = sample_text(2);
    impostor.bind = body.bind;
    EXPECT_FALSE(must(store.store_body(impostor)));
    EXPECT_EQ(store.load_bodies_for_texts(std::vector{entry(2), entry(1)}), std::vector{body});

    EXPECT_TRUE(store.shred_body(body.bind));
    EXPECT_FALSE(store.has_body(body.bind));
    EXPECT_FALSE(store.shred_body(body.bind));
}

TEST(TextStore, BoundsABodyByTheFoldersCaps) {
    const TempFolder folder;
    TextStore store(folder.path());
    EXPECT_EQ(outcome(store.store_body(text_of_size(0))), "empty body");
    EXPECT_EQ(outcome(store.store_body(text_of_size(4'000'001))), "body is too large");
    types::TrafficSchedule schedule;
    schedule.live.body_max = 4'000'001;
    must(save_traffic_schedule(folder.path(), schedule));
    EXPECT_EQ(outcome(store.store_body(text_of_size(4'000'001))), "ok");
}

TEST(TextStore, ADamagedBodyIsAbsentAndCanBeStoredAgain) {
    const TempFolder folder;
    TextStore store(folder.path());
    const SealedText body = sample_text(0xAB);
    must(platform::write_file_atomic(body_file(folder), json::to_compact(body) + "x"));
    EXPECT_EQ(store.load_body(body.bind), std::nullopt);
    must(store.store_body(body));
    EXPECT_EQ(must(platform::read_text_file(body_file(folder))), json::to_compact(body));
}

TEST(TextStore, AnOlderListOfBodiesIsEmptiedOnlyOnceEachHasItsFile) {
    const TempFolder folder;
    const std::string list = json::to_compact(std::vector{sample_text(1), sample_text(0xAB)});
    must(platform::write_file_atomic(folder / "text.json", list));
    must(platform::write_file_atomic(folder / "texts" / "ab", "in the way"));
    EXPECT_FALSE(TextStore(folder.path()).has_body(filled_with(0xAB)));
    EXPECT_EQ(must(platform::read_text_file(folder / "text.json")), list);

    must(platform::remove_file(folder / "texts" / "ab"));
    EXPECT_THAT(TextStore(folder.path()).list_body_binds(), UnorderedElementsAre(filled_with(1), filled_with(0xAB)));
    EXPECT_EQ(must(platform::read_text_file(folder / "text.json")), "[]");
}

TEST(TextStore, APackIsKeptUnderItsRootWithoutWhatARelayCouldAdd) {
    const TempFolder folder;
    TextStore store(folder.path());
    TextPack relayed{sample_text(1)};
    relayed[0].sent_at = relayed[0].keep_secs = 1;
    const types::Digest root = types::text_root_v2(relayed);
    EXPECT_EQ(outcome(store.save_pack(filled_with(1), relayed)), "text pack root does not match the entries");
    must(store.save_pack(root, relayed));
    EXPECT_EQ(TextStore(folder.path()).load_pack(root), TextPack{entry(1)});
    EXPECT_TRUE(store.list_body_binds().empty());
}

TEST(TextStore, TheSweepSparesWantedAndFreshBodies) {
    const TempFolder folder;
    TextStore store(folder.path());
    must(store.store_body(sample_text(1)));
    must(store.store_body(sample_text(0xAB)));
    std::filesystem::last_write_time(body_file(folder),
                                     std::filesystem::last_write_time(body_file(folder)) - std::chrono::hours(1));
    EXPECT_EQ(store.sweep_orphans([](const types::TextBind& bind) { return bind == filled_with(0xAB); }), 0u);
    EXPECT_EQ(store.sweep_orphans([](const types::TextBind&) { return false; }), 1u);
    EXPECT_THAT(store.list_body_binds(), UnorderedElementsAre(filled_with(1)));
}

TEST(Shredding, DestroysTheContentWhereItLiesAndTakesTheLeftoversAlong) {
    const TempFolder folder;
    for (const char* name : {"a.json", "a.json.bak", "a.json.tmp-7", "a.json.tmp", "xa.json.tmp-7"}) {
        must(platform::write_file_atomic(folder / name, "secret"));
    }
    const platform::File witness = must(platform::File::open(folder / "a.json.bak", platform::File::Mode::read));
    EXPECT_TRUE(shred_and_remove_file(folder / "a.json"));
    EXPECT_EQ(must(witness.info()).size, 0u);
    for (const char* name : {"a.json", "a.json.tmp-7"}) EXPECT_FALSE(platform::path_exists(folder / name)) << name;
    for (const char* name : {"a.json.tmp", "xa.json.tmp-7"}) {
        EXPECT_EQ(must(platform::read_text_file(folder / name)), "secret");
    }
    EXPECT_FALSE(shred_file_contents(folder / "a.json", bytes_of("x")));
}

TEST(ChainTexts, TheLiveMapCoversPacksAndTakesOnlyDropsWhoseTokenFits) {
    const TempFolder folder;
    TextStore store(folder.path());
    const TextPack pack{entry(2), entry(3)};
    must(store.save_pack(types::text_root_v2(pack), pack));
    types::TextDrop wrong_token = sample_drop(1);
    wrong_token.token[0] ^= 1;
    const std::vector blocks{
        block_at(100, {entry(1)}, pack),
        block_at(200, {entry(3), text_of_size(1)}, {entry(4)}, {wrong_token, sample_drop(2), sample_drop(4)}),
    };

    const LiveTextMap texts = live_chain_text_map(blocks, store, {filled_with(9)});
    EXPECT_EQ(texts.live.size(), 3u);
    EXPECT_EQ(texts.live.at(filled_with(2)).block_time, 100u);
    EXPECT_EQ(texts.live.at(filled_with(3)).block_time, 200u);
    EXPECT_THAT(texts.dropped, UnorderedElementsAre(filled_with(2), filled_with(9)));
    EXPECT_EQ(texts.latest_block_time, 200u);
}

TEST(ChainTexts, ReceivedBodiesAreCheckedAndARelaysTimesIgnored) {
    const TempFolder folder;
    TextStore store(folder.path());
    std::vector texts{sample_text(1), entry(2), sample_text(3)};
    for (SealedText& text : texts) text.sent_at = text.keep_secs = 1;
    texts[2].enc.ciphertext.push_back(0);
    EXPECT_EQ(outcome(store_checked_text_bodies(store, texts)), "body does not match the sealed entry");
    EXPECT_TRUE(store.list_body_binds().empty());

    texts.pop_back();
    must(store_checked_text_bodies(store, texts));
    EXPECT_EQ(texts, (std::vector{entry(1), entry(2)}));
    EXPECT_EQ(store.load_body(filled_with(1)), sample_text(1));
}

TEST(StorePolicy, AFolderKeepsItsIdUnlessTheFileIsUnusable) {
    const TempFolder folder;
    const StorePolicy first = load_store_policy(folder.path());
    EXPECT_FALSE(all_zero(first.id));
    EXPECT_EQ(load_store_policy(folder.path()), first);

    must(save_store_policy({.role = types::StoreRole::Mini}, folder.path()));
    const StorePolicy second = load_store_policy(folder.path());
    EXPECT_EQ(second.role, types::StoreRole::Full);
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(load_store_policy(folder.path()), second);
}

TEST(StorePolicy, AMiniStoreKeepsTwoDaysByBlockTimeAndThenItsTenth) {
    const TempFolder folder;
    TextStore store(folder.path());
    TextPack entries;
    for (std::uint8_t number = 1; number <= 30; ++number) {
        must(store.store_body(sample_text(number)));
        entries.push_back(entry(number));
    }
    const auto prune = [&](types::StoreRole role, std::uint64_t age) {
        const std::vector blocks{block_at(GENESIS_TIME, entries), block_at(GENESIS_TIME + age, {})};
        return must(prune_text_store_to_slice(store, {role, filled_with(5)}, blocks));
    };
    EXPECT_EQ(prune(types::StoreRole::Full, 172'801), 0u);
    EXPECT_EQ(prune(types::StoreRole::Mini, 172'800), 0u);
    EXPECT_EQ(prune(types::StoreRole::Mini, 172'801), 29u);
    // The slice of this id, by Python's BLAKE2s.
    EXPECT_THAT(store.list_body_binds(), UnorderedElementsAre(filled_with(5)));
}

}  // namespace
}  // namespace kov::node
