#pragma once

#include <cstdint>
#include <map>

#include "base/json/declare.h"
#include "node/consensus/chain_view.h"
#include "types/block.h"

/// What a folder knows besides its chain: the spending policy that its owner has set, and the notes mined here.
namespace kov::node {

enum class LedgerProfile : std::uint8_t { RailV1, SnapshotTiersV1 };
KOV_JSON_ENUM(LedgerProfile, "RailV1", "SnapshotTiersV1");

/// The figures of the RailV1 profile, in basis points and in the order in which its hash takes them.
struct RailParams {
    std::uint64_t combined_bps = 1000;
    std::uint64_t peer_bps = 1000;
    std::uint64_t market_baseline_bps = 1000;
    std::uint64_t market_recovery_bps = 300;
    std::uint64_t market_hodl_armed_bps = 100;
    std::uint64_t open_pressure_bps = 800;
};
inline constexpr RailParams RAIL;

/// Hodl lasts this many day ticks, and so does the Recovery that follows it.
inline constexpr std::uint16_t TIMED_MODE_DAYS = 14;

struct SpendTrack {
    std::uint64_t peer = 0;
    std::uint64_t market = 0;

    bool operator==(const SpendTrack&) const = default;
};

/// Local to one folder. Blocks and spends take their mode and day from the chain instead: see next_block().
struct LedgerPolicy {
    /// The note root when Hodl or Recovery began.
    types::NoteRoot snapshot_root;
    types::Digest policy_hash{};
    /// What blocks mined here have paid to each owner.
    std::map<crypto::OwnerTag, std::uint64_t> snapshots;
    std::map<crypto::OwnerTag, SpendTrack> spent;
    std::uint64_t open_market_cumulative = 0;
    std::uint64_t open_pressure_denom = 0;
    /// Days since the mode began.
    std::uint16_t day_index = 0;
    types::Mode mode = types::Mode::Baseline;
    LedgerProfile profile = LedgerProfile::RailV1;
    bool hodl_armed = false;

    bool operator==(const LedgerPolicy&) const = default;
};

struct MintedNote {
    crypto::OwnerTag owner{};
    std::uint64_t value = 0;

    bool operator==(const MintedNote&) const = default;
};

/// The note tree and the spent nullifiers are not held a second time here: they are the ChainView's.
struct LedgerState {
    LedgerPolicy policy;
    std::map<types::NoteCommitment, MintedNote> notes;
    /// The last block that the ledger has seen.
    std::uint64_t height = 0;

    bool operator==(const LedgerState&) const = default;
};

/// The digest of a profile's fixed figures.
types::Digest profile_policy_hash(LedgerProfile profile);

LedgerPolicy new_ledger_policy(LedgerProfile profile);
LedgerState new_ledger_state(LedgerProfile profile);

/// Any mode can be entered from any mode, and starts at day 0.
void reset_ledger_policy(LedgerState& ledger);
void enter_open_mode(LedgerState& ledger, std::uint64_t pressure_denom);
void enter_hodl_mode(LedgerState& ledger, const types::NoteRoot& note_root, bool armed);
void enter_recovery_mode(LedgerState& ledger, const types::NoteRoot& note_root);

/// One day tick. It ends Open at once, and Hodl and Recovery when their days are up.
void advance_ledger_day(LedgerState& ledger, const types::NoteRoot& note_root);

/// Books a payout of a block that was mined on this folder.
void append_mint_note(LedgerState& ledger, const types::NoteCommitment& cm, const types::CoinbaseNote& note);

/// Takes the chain's height. When that is higher, ticks the day until it has reached the tip's.
void follow_chain(LedgerState& ledger, const ChainView& chain);
/// Unbooks the payouts of blocks that have left the chain.
void forget_notes_off_chain(LedgerState& ledger, const ChainView& chain);
/// A new RailV1 ledger at the tip's height, mode and day.
LedgerState ledger_from_chain(const ChainView& chain);

}  // namespace kov::node
