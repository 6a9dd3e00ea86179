#include <gtest/gtest.h>

#include <set>

#include "samples.h"
#include "types/authority_seal.h"
#include "types/block.h"
#include "types/schedules.h"
#include "types/work.h"

namespace kov::types {
namespace {

using Keys = std::set<std::string>;

WorkInput work_input(const Block& block) {
    const BlockHeader& header = block.header;
    return {header.parent_hash, header.height, header.state_root, block.work_commit, header.tx_root, header.timestamp};
}

template <class T, class Member>
T with(T record, Member T::* member, std::type_identity_t<Member> value) {
    record.*member = std::move(value);
    return record;
}

/// Changes each number of the record's JSON in turn, and gives the keys under which that left the digest as it was.
template <class T, class Hash>
Keys uncovered_keys(const T& record, Hash digest_of) {
    const std::string text = json::to_compact(record);
    Keys uncovered;
    for (size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9' || !std::string_view(",]}").contains(text[at + 1])) continue;
        std::string changed = text;
        changed[at] ^= 1;
        if (digest_of(json::parse<T>(changed).value()) != digest_of(record)) continue;
        const size_t key_end = text.rfind('"', at);
        const size_t key_start = text.rfind('"', key_end - 1) + 1;
        uncovered.insert(text.substr(key_start, key_end - key_start));
    }
    return uncovered;
}

TEST(Digests, OfTransactionsMatchTheValuesComputedApart) {
    const auto block = sample<Block>("block");
    const Tx& spend = block.transactions[0];
    const std::vector nullifiers{spend.inputs[0].nullifier, spend.inputs[1].nullifier, spend.inputs[0].nullifier};
    EXPECT_EQ(to_hex(compute_txid(spend)), pinned_hex("txid"));
    EXPECT_EQ(to_hex(compute_txid(block.transactions[1])), pinned_hex("empty txid"));
    EXPECT_EQ(to_hex(compute_tx_root(block.transactions)), pinned_hex("tx root"));
    EXPECT_EQ(to_hex(compute_tx_root(std::vector{spend})), pinned_hex("txid"));
    EXPECT_EQ(compute_tx_root(std::vector<Tx>{}), Digest{});
    EXPECT_EQ(to_hex(compute_nullifier_root(nullifiers)), pinned_hex("nullifier root"));
    EXPECT_EQ(to_hex(compute_nullifier_root({})), pinned_hex("empty nullifier root"));
    EXPECT_EQ(to_hex(mint_seal_hash(spend.outputs)), pinned_hex("mint seal"));

    const NoteOpening spent[] = {{4, block.coinbase[0].owner, block.coinbase[0].rho, 5, 6, 7}};
    const uint64_t values[] = {8, 9};
    const SpendSealSecrets secrets{spend.seal, {1, 2, 3}, spent, values, {&block.sealer_adds[0].payout_owner, 1}};
    EXPECT_EQ(to_hex(spend_seal_hash(secrets, {&nullifiers[0], 1}, {&spend.outputs[0].cm, 1})),
              pinned_hex("spend seal"));
}

TEST(Digests, OfBlocksMatchTheValuesComputedApart) {
    const auto block = sample<Block>("block");
    EXPECT_EQ(to_hex(seal_preimage(block)), pinned_hex("preimage"));
    EXPECT_EQ(to_hex(block_id_hash(block)), pinned_hex("block id"));
    EXPECT_EQ(to_hex(block_id_hash(with(block, &Block::text_root, {}))), pinned_hex("rootless block id"));
    EXPECT_EQ(to_hex(block_id_hash(with(block, &Block::coinbase, {}))), pinned_hex("unpaid block id"));
    EXPECT_EQ(to_hex(block_id_hash(with(block, &Block::work_commit, {}))), pinned_hex("uncommitted block id"));
    EXPECT_EQ(to_hex(block_id_hash(sample<Block>("bare-block"))), pinned_hex("bare block id"));
    EXPECT_EQ(to_hex(miner_work_hash_v3(work_input(block), block.work_nonce)), pinned_hex("work v3"));
    EXPECT_EQ(to_hex(miner_work_hash_v4(work_input(block), block.work_nonce)), pinned_hex("work v4"));
    EXPECT_EQ(to_hex(miner_work_hash_v5(work_input(block), block.work_nonce)), pinned_hex("work v5"));
}

TEST(Digests, OfTextsAndSealersMatchTheValuesComputedApart) {
    const auto block = sample<Block>("block");
    EXPECT_EQ(to_hex(text_stamp_body_hash(block.texts[0])), pinned_hex("stamp body"));
    EXPECT_EQ(to_hex(text_stamp_body_hash(block.texts[1])), pinned_hex("old stamp body"));
    EXPECT_EQ(to_hex(text_root_v1(block.texts)), pinned_hex("text root v1"));
    EXPECT_EQ(to_hex(text_root_v2(block.texts)), pinned_hex("text root v2"));
    EXPECT_EQ(to_hex(text_forest_root(block.text_packs)), pinned_hex("forest root"));
    EXPECT_EQ(to_hex(text_drop_id(block.drops[0].token, block.drops[0].bind)), pinned_hex("drop id"));

    const SealerAdd& add = block.sealer_adds[0];
    EXPECT_EQ(to_hex(sovereign_id_hash(add.xmss_root, add.slh_pk)), pinned_hex("sovereign id"));
    EXPECT_EQ(to_hex(sealer_offer_digest(add.xmss_root, add.slh_pk, add.payout_owner)), pinned_hex("offer"));
    EXPECT_EQ(to_hex(seal_message_bytes(seal_preimage(block), add.xmss_root, add.slh_pk)), pinned_hex("seal message"));
}

TEST(Digests, OfATrafficScheduleCoverItsLatestChange) {
    auto schedule = sample<TrafficSchedule>("traffic-caps");
    EXPECT_EQ(to_hex(traffic_schedule_seal_digest(schedule).value()), pinned_hex("pending cut"));
    schedule.pending.reset();
    schedule.manual_ok = true;
    for (const SovereignId& signer : {SovereignId{}, schedule.authority_id}) {
        schedule.signer_id = signer;
        EXPECT_EQ(to_hex(traffic_schedule_seal_digest(schedule).value()), pinned_hex("caps in force"));
    }
    schedule.seal.clear();
    EXPECT_FALSE(traffic_schedule_seal_digest(schedule));
}

TEST(Digests, ChangeWithEveryFieldTheyCover) {
    const auto block = sample<Block>("block");
    const auto id = [](const Block& changed) { return block_id_hash(changed); };
    EXPECT_EQ(uncovered_keys(with(block, &Block::texts, {}), id), Keys{"text_packs"});
    EXPECT_EQ(uncovered_keys(sample<Block>("bare-block"), id), Keys{"work_nonce"});
    EXPECT_EQ(uncovered_keys(block.texts[0], text_leaf_hash), (Keys{"ciphertext", "sent_at", "keep_secs"}));
    EXPECT_EQ(uncovered_keys(block.texts[0], text_stamp_body_hash),
              (Keys{"ciphertext", "sent_at", "keep_secs", "stamp"}));
    EXPECT_EQ(uncovered_keys(block.texts[0].enc, text_body_hash), Keys{});
}

TEST(Work, AClaimPassesInAnyVersionButTheOldestOnlyWithoutSpends) {
    WorkInput input = work_input(sample<Block>("block"));
    const Digest newest = miner_work_hash_v5(input, 1);
    EXPECT_TRUE(check_work_commit(input, 1, newest));
    EXPECT_FALSE(check_work_commit(input, 2, newest));
    EXPECT_FALSE(check_work_commit(input, 1, ByteView(newest).first(31)));
    EXPECT_TRUE(check_work_commit(input, 1, miner_work_hash_v4(input, 1)));
    EXPECT_FALSE(check_work_commit(input, 1, miner_work_hash_v3(input, 1)));
    input.tx_root = {};
    EXPECT_TRUE(check_work_commit(input, 1, miner_work_hash_v3(input, 1)));
}

TEST(Work, LeadingZeroBitsCountFromTheTopOfTheFirstByte) {
    EXPECT_EQ(leading_zero_bits({0x80}), 0U);
    EXPECT_EQ(leading_zero_bits({0, 0, 0x1f}), 19U);
    EXPECT_EQ(leading_zero_bits({}), 256U);
}

TEST(TextStamp, IsTheLowestThatPassesAndOutlivesTheBody) {
    const SealedText pinned = sample<Block>("block").texts[0];
    SealedText text = with(with(pinned, &SealedText::body_hash, {}), &SealedText::stamp, 1'000'000);
    EXPECT_GE(stamp_sealed_text(text), TEXT_STAMP_BITS);
    EXPECT_EQ(text, pinned);
    EXPECT_TRUE(check_text_stamp(text));
    EXPECT_FALSE(check_text_stamp(with(text, &SealedText::stamp, text.stamp - 1)));

    SealedText stub = text;
    stub.enc.ciphertext.clear();
    stub.sent_at = stub.keep_secs = 0;
    stub.media = MediaKind::Text;
    EXPECT_EQ(sealed_text_without_body(text), stub);
    EXPECT_EQ(sealed_text_without_body(with(text, &SealedText::body_hash, {})), stub);
    EXPECT_TRUE(check_text_stamp(stub));

    text.enc.ciphertext[0] ^= 1;
    EXPECT_FALSE(check_text_stamp(text));
}

TEST(TextStamp, WithoutABodyHashNeedsTheBody) {
    SealedText text = sample<Block>("block").texts[1];
    EXPECT_TRUE(check_text_stamp(text));
    text.enc.ciphertext.clear();
    stamp_sealed_text(text);
    EXPECT_FALSE(check_text_stamp(text));
}

TEST(TextEnd, FollowsTheKeepTimeWhenThereIsOne) {
    const SealedText text = sample<Block>("block").texts[0];
    EXPECT_EQ(text_end_time(text), 1'800'000'600U);
    EXPECT_EQ(text_end_time(with(text, &SealedText::sent_at, UINT64_MAX)), UINT64_MAX);
    EXPECT_EQ(text_end_time(with(text, &SealedText::keep_secs, 0)), text.expires_at);
    EXPECT_FALSE(text_end_time({}));
}

TEST(TextRoot, MustAgreeWithTheTextsAndPacks) {
    const std::vector<SealedText> mixed = sample<Block>("block").texts;
    const std::vector hashed{mixed[0]};
    const std::vector old{mixed[1]};
    std::vector shredded = old;
    shredded[0].enc.ciphertext.clear();
    const Digest other{1};
    const std::vector packs{text_root_v2(hashed), other};
    const std::vector old_packs{text_root_v1(mixed)};
    const struct {
        std::vector<SealedText> texts;
        std::vector<Digest> packs;
        Digest root;
        bool agrees;
    } cases[] = {
        {{}, {}, other, true},
        {hashed, {}, text_root_v2(hashed), true},
        {hashed, {}, text_root_v1(hashed), false},
        {old, {}, text_root_v1(old), true},
        {old, {}, other, false},
        {mixed, {}, text_root_v1(mixed), false},
        {shredded, {}, other, true},
        {shredded, {}, Digest{}, false},
        {{}, packs, text_forest_root(packs), true},
        {{}, packs, other, false},
        {hashed, packs, text_forest_root(packs), true},
        {hashed, old_packs, text_forest_root(old_packs), false},
        {mixed, old_packs, text_forest_root(old_packs), true},
    };
    for (const auto& row : cases) {
        Block block;
        block.texts = row.texts;
        block.text_packs = row.packs;
        block.text_root = row.root;
        EXPECT_EQ(check_block_text_root(block), row.agrees) << "row " << &row - cases;
    }
}

}  // namespace
}  // namespace kov::types
