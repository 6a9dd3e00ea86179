#include <gtest/gtest.h>

#include "samples.h"
#include "support/json_outcome.h"
#include "types/authority_seal.h"
#include "types/block.h"
#include "types/schedules.h"
#include "types/settings.h"

namespace kov::types {
namespace {

using json::Layout;

template <class T>
void expect_same_bytes(const std::string& name, Layout layout) {
    const std::string text = sample_text(name);
    const Result<T> record = json::parse<T>(text);
    ASSERT_TRUE(record) << name << ": " << record.error().message();
    EXPECT_EQ(json::to_text(*record, layout), text);
    EXPECT_EQ(json::written_size(*record, layout), text.size()) << name;
}

template <class T>
std::string outcome(std::string_view text) {
    return test::json_outcome<T>(text);
}

/// Puts a list of 32 zeros wherever the text has a '#'.
std::string with_zeros(std::string text) {
    while (text.contains('#')) text.replace(text.find('#'), 1, json::to_compact(Digest{}));
    return text;
}

struct Row {
    std::string (*read)(std::string_view);
    std::string text;
    std::string expected;
};

TEST(RecordJson, PinnedSamplesComeBackByteForByte) {
    expect_same_bytes<Block>("block", Layout::Compact);
    expect_same_bytes<Block>("bare-block", Layout::Compact);
    expect_same_bytes<AuthoritySeal>("seal", Layout::Compact);
    expect_same_bytes<AuthoritySeal>("slh-seal", Layout::Compact);
    expect_same_bytes<AuthorityDisk>("authority", Layout::Compact);
    expect_same_bytes<TrafficSchedule>("traffic-caps", Layout::Pretty);
    expect_same_bytes<MediaFeeSchedule>("media-fees", Layout::Pretty);
    expect_same_bytes<MixDirectory>("mix-directory", Layout::Pretty);
    expect_same_bytes<MeshRegistry>("mesh", Layout::Pretty);
    expect_same_bytes<MinerConfig>("miner", Layout::Pretty);
    expect_same_bytes<Economy>("economy", Layout::Pretty);
}

TEST(RecordJson, OlderAndShorterFormsTakeTheirDefaults) {
    const std::string nonce = json::to_compact(ByteArray<24>{});
    const Row rows[] = {
        {outcome<Block>, R"([[1,2,#,#,#,"Baseline",3],[]])", sample_text("bare-block")},
        {outcome<Block>, R"({"transactions":[],"header":[1,2,#,#,#,{"Baseline":null},3,#,"lab"]})",
         sample_text("bare-block")},
        {outcome<SealedText>, "[#,[#," + nonce + ",[]],5]",
         R"({"bind":#,"enc":{"epk":#,"nonce":)" + nonce +
             R"(,"ciphertext":[]},"stamp":5,"expires_at":0,"drop_commit":#,"body_hash":#})"},
        {outcome<SealerAdd>, "[#,[1]]",
         R"({"xmss_root":#,"slh_pk":[1],"payout_owner":#,"payout_addr":"","offer_xmss":[],"offer_slh":[]})"},
        {outcome<AuthoritySeal>, R"({"alg":3,"xmss_root":#,"slh_pk":[]})",
         R"({"alg":3,"xmss_root":#,"slh_pk":[],"xmss_sig":null,"slh_sig":null})"},
        {outcome<AuthorityDisk>, R"({"xmss_index":1,"slh_pk":[],"retired":[]})",
         R"({"xmss_seed":#,"xmss_index":1,"slh_pk":[],"slh_seed":[],"retired":[]})"},
        {outcome<TrafficSchedule>, "[1,#,[1,2,3]]",
         R"({"version":1,"authority_id":#,"live":{"text_batch":1,"spend_txs":2,"batch_bytes":3,"body_max":4000000,)"
         R"("packs_per_stamp":1024,"picture_plain":3145728,"video_plain":2097152},"pending":null,)"
         R"("last_change_height":0,"last_activate_at":0,"auto_sense":true,"seal":[],"signer_id":#,"manual_ok":true})"},
        {outcome<MediaFeeSchedule>, "[1,#,[1,2,3]]",
         R"({"version":1,"authority_id":#,"live":{"text_base":1,"picture_base":2,"video_base":3},"pending":null,)"
         R"("last_change_height":0,"seal":[]})"},
        {outcome<MixHopAd>, R"(["a","b",1,2])", R"({"addr":"a","pk":"b","seq":1,"until":2,"auth":"","sig":""})"},
        {outcome<Economy>, R"({"version":1})",
         R"({"version":1,"mine_only":true,"max_supply":0,"mined_supply":0,"reward_per_block":500000000,)"
         R"("tail_reward":95000000,"sealer_address":"","difficulty_bits":18})"},
    };
    for (const auto& [read, text, expected] : rows) EXPECT_EQ(read(with_zeros(text)), with_zeros(expected));
}

TEST(RecordJson, BadInputIsRefusedWithItsPlace) {
    const auto numbers = [](size_t count) { return json::to_compact(Bytes(count)); };
    const Row rows[] = {
        {outcome<Block>, "{}", "missing field `header` at line 1 column 2"},
        {outcome<Block>, R"({"header":{}})", "missing field `height` at line 1 column 12"},
        {outcome<Block>, "[]", "invalid length 0, expected struct Block with 13 elements at line 1 column 2"},
        {outcome<Block>, R"({"drops":[],"drops":[]})", "duplicate field `drops` at line 1 column 19"},
        {outcome<Block>, R"({"coinbase":null})", "invalid type: null, expected a sequence at line 1 column 16"},
        {outcome<Block>, R"({"work_nonce":"5"})", R"(invalid type: string "5", expected u64 at line 1 column 17)"},
        {outcome<Block>, R"({"work_bits":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 23"},
        {outcome<Block>, R"({"text_root":"00"})",
         R"(invalid type: string "00", expected an array of length 32 at line 1 column 17)"},
        {outcome<Block>, R"({"authority_seal":[1,256]})",
         "invalid value: integer `256`, expected u8 at line 1 column 24"},
        {outcome<Block>, sample_text("bare-block") + "\n\n x", "trailing characters at line 3 column 2"},
        {outcome<BlockHeader>, R"({"net":"Lab"})",
         "unknown variant `Lab`, expected `lab` or `testnet` at line 1 column 12"},
        {outcome<BlockHeader>, R"({"net":null})", "expected value at line 1 column 8"},
        {outcome<BlockHeader>, R"({"height":-0})",
         "invalid type: floating point `-0.0`, expected u64 at line 1 column 12"},
        {outcome<Tx>, R"({"mode":"open"})",
         "unknown variant `open`, expected one of `Open`, `Baseline`, `Hodl`, `Recovery` at line 1 column 14"},
        {outcome<Tx>, R"({"version":-1})", "invalid value: integer `-1`, expected u8 at line 1 column 13"},
        {outcome<Tx>, R"({"version":2.5})", "invalid type: floating point `2.5`, expected u8 at line 1 column 14"},
        {outcome<Tx>, "{\n  \"day_index\": 65536}", "invalid value: integer `65536`, expected u16 at line 2 column 20"},
        {outcome<Tx>, R"({"inputs":[[]]})",
         "invalid length 0, expected struct Input with 1 element at line 1 column 13"},
        {outcome<Input>, "[" + numbers(31) + "]",
         "invalid length 31, expected an array of length 32 at line 1 column 64"},
        {outcome<EncryptedNote>, R"({"nonce":)" + numbers(25) + "}", "trailing characters at line 1 column 59"},
        {outcome<SealedText>, R"({"media":"Video"})",
         "unknown variant `Video`, expected one of `text`, `picture`, `video` at line 1 column 16"},
        {outcome<std::vector<SealerAdd>>, "[7]",
         "invalid type: integer `7`, expected struct SealerAdd at line 1 column 2"},
        {outcome<AuthoritySeal>, "[1,#,[],null]",
         "invalid length 4, expected struct AuthoritySeal with 5 elements at line 1 column 77"},
        {outcome<AuthorityDisk>, "[#,1,[]]",
         "invalid length 4, expected struct AuthorityDisk with 5 elements at line 1 column 72"},
        {outcome<AuthorityDisk>, R"({"xmss_index":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 34"},
        {outcome<TrafficSchedule>, R"({"pending":{}})", "missing field `live` at line 1 column 13"},
        {outcome<TrafficSchedule>, R"({"pending":nil})", "expected ident at line 1 column 13"},
        {outcome<TrafficSchedule>, R"({"auto_sense":1})",
         "invalid type: integer `1`, expected a boolean at line 1 column 15"},
        {outcome<MediaRates>, "[1,2]",
         "invalid length 2, expected struct MediaRates with 3 elements at line 1 column 5"},
        {outcome<MixHopAd>, R"({"auth":false})",
         "invalid type: boolean `false`, expected a string at line 1 column 13"},
        {outcome<MinerConfig>, R"({"version":2})", "missing field `reward_per_block` at line 1 column 13"},
    };
    for (const auto& [read, text, expected] : rows) EXPECT_EQ(read(with_zeros(text)), expected);
}

TEST(RecordJson, InAReportTheKeysAreSorted) {
    EXPECT_EQ(json::to_compact(json::Array{json::to_value(sample<MeshRegistry>("mesh")), Mode::Hodl}),
              R"([{"version":1,"wallets":[{"address_id_hex":"01","connected_at":"unix:5","name":"a",)"
              R"("owner_tag_hex":"02","payment_address":"p"}]},"Hodl"])");
}

}  // namespace
}  // namespace kov::types
