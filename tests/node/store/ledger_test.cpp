#include <gmock/gmock.h>

#include "base/hex.h"
#include "base/json/json.h"
#include "node/store/ledger_file.h"
#include "support/folder_files.h"
#include "support/temp_folder.h"

namespace kov::node {
namespace {

using test::must;
using test::outcome;
using types::Mode;

const types::NoteRoot ROOT{Bytes32{7}};

TEST(Ledger, PolicyHashesAreThoseOfHashlib) {
    EXPECT_EQ(to_hex(profile_policy_hash(LedgerProfile::RailV1)),
              "5dccf78aa50eb2c8f67366fcb0e64d3c36b8e9ac28377db6ccee24586d118ce6");
    EXPECT_EQ(to_hex(profile_policy_hash(LedgerProfile::SnapshotTiersV1)),
              "4f622cf8e73f2027d1a2de49e2cfaf514e2d1355695c7cffdc45c1d04b343c7a");
}

TEST(Ledger, ADayTickEndsEachModeInItsTime) {
    const struct {
        Mode mode;
        std::uint16_t day;
        Mode next_mode;
        std::uint16_t next_day;
    } ticks[] = {
        {Mode::Open, 5, Mode::Baseline, 0},      {Mode::Hodl, 12, Mode::Hodl, 13},
        {Mode::Hodl, 13, Mode::Recovery, 0},     {Mode::Recovery, 12, Mode::Recovery, 13},
        {Mode::Recovery, 13, Mode::Baseline, 0}, {Mode::Baseline, 65'535, Mode::Baseline, 65'535},
    };
    for (const auto& tick : ticks) {
        LedgerState ledger = new_ledger_state(LedgerProfile::SnapshotTiersV1);
        ledger.policy.mode = tick.mode;
        ledger.policy.day_index = tick.day;
        ledger.policy.snapshots[{}] = 1;
        ledger.policy.spent[{}] = {1, 2};
        advance_ledger_day(ledger, ROOT);

        const LedgerPolicy& policy = ledger.policy;
        EXPECT_EQ(std::pair(policy.mode, policy.day_index), std::pair(tick.next_mode, tick.next_day));
        EXPECT_TRUE(policy.spent.empty());
        EXPECT_EQ(policy.profile, LedgerProfile::SnapshotTiersV1);
        EXPECT_EQ(policy.snapshots.empty(), tick.mode != Mode::Baseline && tick.next_mode == Mode::Baseline);
        EXPECT_EQ(policy.snapshot_root == ROOT, tick.mode == Mode::Hodl && tick.next_mode == Mode::Recovery);
    }
}

std::string ledger_text(std::string_view leaves = "") {
    return fmt::format(R"({{"height":3,"mode":"Hodl","day_index":4,"profile":"SnapshotTiersV1","hodl_armed":true,)"
                       R"("snapshot_root":{0},"policy_hash":{1},"snapshots":[[{0},5]],)"
                       R"("spent":[[{1},{{"peer":6,"market":7}}]],"open_market_cumulative":8,"open_pressure_denom":9,)"
                       R"("nullifiers":[],"leaves":[{2}],"notes":[{{"cm":{0},"owner":{1},"value":10}}]}})",
                       json::to_compact(Bytes32{1}), json::to_compact(Bytes32{2}), leaves);
}

TEST(LedgerFile, EveryFieldIsWrittenBackAsItWasRead) {
    const test::TempFolder folder;
    EXPECT_FALSE(must(load_ledger_json(folder.path())));
    must(platform::write_file_atomic(folder / "ledger.json", ledger_text()));
    const LedgerState ledger = must(load_ledger_json(folder.path())).value().ledger;
    must(write_ledger_json(folder / "new", ledger, ChainView()));
    EXPECT_EQ(test::file_text(folder / "new/ledger.json"), ledger_text());
}

TEST(LedgerFile, DamageIsNamed) {
    const test::TempFolder folder;
    const auto load = [&](const std::string& text) {
        must(platform::write_file_atomic(folder / "ledger.json", text));
        return outcome(load_ledger_json(folder.path()));
    };
    EXPECT_EQ(load("{}"), "json: missing field `height` at line 1 column 2");
    EXPECT_EQ(load("[1]"), "json: invalid length 1, expected struct Snapshot with 14 elements at line 1 column 3");
    EXPECT_EQ(load(ledger_text(json::to_compact(Bytes(32, 255)))), "json: bad auth path length");
}

}  // namespace
}  // namespace kov::node
