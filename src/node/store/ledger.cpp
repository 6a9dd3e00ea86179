#include "node/store/ledger.h"

#include <array>
#include <limits>

#include "base/arithmetic.h"
#include "hash/blake2s.h"

namespace kov::node {
namespace {

using types::Mode;

struct HodlTier {
    std::uint64_t min;
    std::uint64_t max;
    std::uint64_t value;
};

constexpr std::array<HodlTier, 5> HODL_TIERS{{
    {0, 10'000'000, 500},
    {10'000'001, 20'000'000, 400},
    {20'000'001, 40'000'000, 300},
    {40'000'001, 80'000'000, 150},
    {80'000'001, std::numeric_limits<std::uint64_t>::max(), 50},
}};

types::Digest rail_digest() {
    hash::Blake2s digest("KOV_RAIL_V1");
    for (const std::uint64_t figure : {RAIL.combined_bps, RAIL.peer_bps, RAIL.market_baseline_bps,
                                       RAIL.market_recovery_bps, RAIL.market_hodl_armed_bps, RAIL.open_pressure_bps}) {
        digest.le<std::uint64_t>(figure);
    }
    return digest.finish();
}

types::Digest hodl_tiers_digest() {
    hash::Blake2s digest("KOV_HODL_TIERS_V1");
    for (const HodlTier& tier : HODL_TIERS) {
        digest.le<std::uint64_t>(tier.min).le<std::uint64_t>(tier.max).le<std::uint64_t>(tier.value);
    }
    return digest.finish();
}

void begin_mode(LedgerPolicy& policy, Mode mode) {
    policy.mode = mode;
    policy.day_index = 0;
    policy.spent.clear();
    policy.open_market_cumulative = 0;
    policy.open_pressure_denom = 0;
    policy.hodl_armed = false;
}

}  // namespace

types::Digest profile_policy_hash(LedgerProfile profile) {
    return profile == LedgerProfile::RailV1 ? rail_digest() : hodl_tiers_digest();
}

LedgerPolicy new_ledger_policy(LedgerProfile profile) {
    LedgerPolicy policy;
    policy.profile = profile;
    policy.policy_hash = profile_policy_hash(profile);
    return policy;
}

LedgerState new_ledger_state(LedgerProfile profile) {
    return {new_ledger_policy(profile), {}, 0};
}

void reset_ledger_policy(LedgerState& ledger) {
    ledger.policy = new_ledger_policy(ledger.policy.profile);
}

void enter_open_mode(LedgerState& ledger, std::uint64_t pressure_denom) {
    begin_mode(ledger.policy, Mode::Open);
    ledger.policy.open_pressure_denom = pressure_denom;
}

void enter_hodl_mode(LedgerState& ledger, const types::NoteRoot& note_root, bool armed) {
    begin_mode(ledger.policy, Mode::Hodl);
    ledger.policy.snapshot_root = note_root;
    ledger.policy.hodl_armed = armed;
}

void enter_recovery_mode(LedgerState& ledger, const types::NoteRoot& note_root) {
    begin_mode(ledger.policy, Mode::Recovery);
    ledger.policy.snapshot_root = note_root;
}

void advance_ledger_day(LedgerState& ledger, const types::NoteRoot& note_root) {
    LedgerPolicy& policy = ledger.policy;
    policy.day_index = saturating_add(policy.day_index, 1);
    policy.spent.clear();
    const bool days_are_up = policy.day_index >= TIMED_MODE_DAYS;
    if (policy.mode == Mode::Hodl && days_are_up) {
        enter_recovery_mode(ledger, note_root);
    } else if (policy.mode == Mode::Open || (policy.mode == Mode::Recovery && days_are_up)) {
        reset_ledger_policy(ledger);
    }
}

void append_mint_note(LedgerState& ledger, const types::NoteCommitment& cm, const types::CoinbaseNote& note) {
    ledger.notes[cm] = {note.owner, note.value};
    std::uint64_t& paid = ledger.policy.snapshots[note.owner];
    paid = saturating_add(paid, note.value);
}

void follow_chain(LedgerState& ledger, const ChainView& chain) {
    if (ledger.height < chain.height()) {
        const types::BlockHeader& tip = chain.tip()->header();
        while (ledger.policy.day_index < tip.day_index) advance_ledger_day(ledger, tip.state_root);
    }
    ledger.height = chain.height();
}

void forget_notes_off_chain(LedgerState& ledger, const ChainView& chain) {
    std::erase_if(ledger.notes, [&](const auto& entry) {
        const auto& [cm, note] = entry;
        if (chain.note_tree().contains(cm)) return false;
        const auto paid = ledger.policy.snapshots.find(note.owner);
        if (paid != ledger.policy.snapshots.end()) paid->second = saturating_sub(paid->second, note.value);
        return true;
    });
}

LedgerState ledger_from_chain(const ChainView& chain) {
    LedgerState ledger = new_ledger_state(LedgerProfile::RailV1);
    ledger.height = chain.height();
    if (const HashedBlock* tip = chain.tip()) {
        ledger.policy.mode = tip->header().mode;
        ledger.policy.day_index = tip->header().day_index;
    }
    return ledger;
}

}  // namespace kov::node
