#include "node/store/ledger_file.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/json/json.h"
#include "node/consensus/fork_choice.h"
#include "node/store/persist_error.h"
#include "platform/whole_file.h"

namespace kov::node {

KOV_JSON_RECORD(SpendTrack, KOV_FIELD(peer), KOV_FIELD(market));

namespace {

constexpr std::string_view LEDGER_FILE = "ledger.json";
constexpr std::string_view REORG_FILE = "reorg.json";

struct NoteSnap {
    types::NoteCommitment cm;
    crypto::OwnerTag owner{};
    std::uint64_t value = 0;
};

struct Snapshot {
    std::uint64_t height = 0;
    types::Mode mode = types::Mode::Baseline;
    std::uint16_t day_index = 0;
    LedgerProfile profile = LedgerProfile::RailV1;
    bool hodl_armed = false;
    types::NoteRoot snapshot_root;
    types::Digest policy_hash{};
    std::vector<std::pair<crypto::OwnerTag, std::uint64_t>> snapshots;
    std::vector<std::pair<crypto::OwnerTag, SpendTrack>> spent;
    std::uint64_t open_market_cumulative = 0;
    std::uint64_t open_pressure_denom = 0;
    std::vector<types::Nullifier> nullifiers;
    std::vector<types::NoteCommitment> leaves;
    std::vector<NoteSnap> notes;
};

KOV_JSON_RECORD(NoteSnap, KOV_FIELD(cm), KOV_FIELD(owner), KOV_FIELD(value));
KOV_JSON_RECORD(Snapshot, KOV_FIELD(height), KOV_FIELD(mode), KOV_FIELD(day_index), KOV_FIELD(profile),
                KOV_FIELD(hodl_armed), KOV_FIELD(snapshot_root), KOV_FIELD(policy_hash), KOV_FIELD(snapshots),
                KOV_FIELD(spent), KOV_FIELD(open_market_cumulative), KOV_FIELD(open_pressure_denom),
                KOV_FIELD(nullifiers), KOV_FIELD(leaves), KOV_FIELD(notes));

/// The fields that a LedgerPolicy and a Snapshot hold in the same form.
void copy_plain_fields(auto& to, const auto& from) {
    to.mode = from.mode;
    to.day_index = from.day_index;
    to.profile = from.profile;
    to.hodl_armed = from.hodl_armed;
    to.snapshot_root = from.snapshot_root;
    to.policy_hash = from.policy_hash;
    to.open_market_cumulative = from.open_market_cumulative;
    to.open_pressure_denom = from.open_pressure_denom;
}

StoredLedger from_snapshot(Snapshot snapshot) {
    LedgerState ledger;
    ledger.height = snapshot.height;
    copy_plain_fields(ledger.policy, snapshot);
    for (const auto& [owner, amount] : snapshot.snapshots) ledger.policy.snapshots[owner] = amount;
    for (const auto& [owner, track] : snapshot.spent) ledger.policy.spent[owner] = track;
    for (const NoteSnap& note : snapshot.notes) ledger.notes[note.cm] = {note.owner, note.value};
    return {std::move(ledger), std::move(snapshot.leaves), std::move(snapshot.nullifiers)};
}

Snapshot to_snapshot(const LedgerState& ledger, const ChainView& chain) {
    Snapshot snapshot;
    snapshot.height = ledger.height;
    copy_plain_fields(snapshot, ledger.policy);
    snapshot.snapshots.assign(ledger.policy.snapshots.begin(), ledger.policy.snapshots.end());
    snapshot.spent.assign(ledger.policy.spent.begin(), ledger.policy.spent.end());
    snapshot.nullifiers.assign(chain.nullifiers().begin(), chain.nullifiers().end());
    snapshot.leaves.assign(chain.note_tree().leaves().begin(), chain.note_tree().leaves().end());
    for (const auto& [cm, note] : ledger.notes) snapshot.notes.push_back({cm, note.owner, note.value});
    return snapshot;
}

}  // namespace

bool StoredLedger::matches(const ChainView& chain) const {
    return ledger.height == chain.height() && std::ranges::equal(leaves, chain.note_tree().leaves()) &&
           NullifierSet(nullifiers.begin(), nullifiers.end()) == chain.nullifiers();
}

Result<std::optional<StoredLedger>> load_ledger_json(const Path& data) {
    const auto bytes = platform::read_file(data / LEDGER_FILE);
    if (!bytes && bytes.error().not_found()) return std::nullopt;
    if (!bytes) return fail(io_error(bytes.error().message()));
    auto snapshot = json::parse<Snapshot>(ByteView(*bytes));
    if (!snapshot) return fail(format_error(snapshot.error().message()));
    const auto root = crypto::NoteTree().root_after_batch(snapshot->leaves);
    if (!root) return fail(format_error(root.error().message()));
    return std::optional(from_snapshot(*std::move(snapshot)));
}

Result<void> write_ledger_json(const Path& data, const LedgerState& ledger, const ChainView& chain) {
    const auto written = platform::write_file_atomic(data / LEDGER_FILE, json::to_compact(to_snapshot(ledger, chain)));
    if (!written) return fail(io_error(written.error().message()));
    return {};
}

Result<platform::FileLockGuard> lock_ledger_json(const Path& data) {
    auto lock = platform::lock_shared_file(data / LEDGER_FILE);
    if (!lock) return fail(io_error(lock.error().message()));
    return lock;
}

void remove_ledger_json(const Path& data) {
    ignore_failure(platform::remove_file(data / LEDGER_FILE));
}

Result<void> write_reorg_record(const Path& data, const ForkChoice& fork) {
    return platform::write_file_atomic(
        data / REORG_FILE, fmt::format(R"({{"fork_height":{},"abandoned":{},"work_gain":"{}"}})", fork.fork_height,
                                       fork.abandoned.size(), fork.work_gain));
}

bool has_reorg_record(const Path& data) {
    return platform::path_exists(data / REORG_FILE);
}

void remove_reorg_record(const Path& data) {
    ignore_failure(platform::remove_file(data / REORG_FILE));
}

}  // namespace kov::node
