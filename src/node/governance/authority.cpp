#include "node/governance/authority.h"

#include <algorithm>
#include <utility>

#include "base/arithmetic.h"
#include "base/json/json.h"
#include "platform/random.h"
#include "platform/whole_file.h"
#include "types/authority_seal.h"
#include "vault/node_secrets.h"

namespace kov::node {

using types::AuthorityDisk;

namespace {

constexpr std::chrono::seconds LOCK_WAIT{60};
constexpr std::chrono::seconds LOCK_STALE_AGE{600};

/// How many indices are given up when it is no longer certain which of them have signed.
constexpr std::uint64_t INDEX_SAFETY_GAP = 65'536;

Path file_path(const Path& data) {
    return data / "authority.json";
}

/// It exists while a block is being sealed. Found at an opening, it tells of a signer that was killed.
Path marker_path(const Path& data) {
    return data / "authority.dirty";
}

void set_marker(const Path& data) {
    auto marker = platform::File::open(marker_path(data), platform::File::Mode::create);
    if (marker) ignore_failure(marker->write_at(0, bytes_of("1")));
}

Result<std::optional<AuthorityDisk>> read_disk(const Path& data, std::string_view unreadable,
                                               std::string_view damaged) {
    const auto bytes = platform::read_secret_file(file_path(data));
    if (!bytes && bytes.error().not_found()) return std::nullopt;
    if (!bytes) return fail("{}: {}", unreadable, bytes.error());
    return KOV_TRY(prefixed(json::parse<AuthorityDisk>(ByteView(*bytes)), "{}", damaged));
}

Result<std::optional<AuthorityDisk>> read_disk_to_open(const Path& data) {
    return read_disk(data, "authority.json is there but unreadable", "authority.json is damaged, not starting");
}

Result<void> write_disk(const Path& data, const AuthorityDisk& disk) {
    return platform::write_file_atomic(file_path(data), json::to_compact(disk));
}

bool has_slh_key(const AuthorityDisk& disk) {
    return disk.slh_pk.size() == crypto::SLH_PUBLIC_KEY_BYTES;
}

/// An older file still holds its seeds, or has no second key.
bool is_current_form(const AuthorityDisk& disk) {
    return all_zero(disk.xmss_seed) && disk.slh_seed.empty() && has_slh_key(disk);
}

Result<crypto::SlhKeypair> restore_key(ByteView seed) {
    return prefixed(crypto::slh_keypair_from_seed(seed), "restore key");
}

}  // namespace

Authority::Authority()
    : key_(crypto::new_random_xmss_key()), slh_pk_(platform::random_array<crypto::SLH_PUBLIC_KEY_BYTES>()) {}

Authority Authority::in_memory() {
    return {};
}

Result<Authority> Authority::open(const Path& data, const ChainView& chain) {
    Authority authority;
    authority.data_ = data;

    const auto seen = KOV_TRY(read_disk_to_open(data));
    if (seen && is_current_form(*seen) && !platform::path_exists(marker_path(data))) {
        authority.take_up(*seen);
        authority.skip_used_indices(chain);
        if (authority.xmss_index() == seen->xmss_index && !authority.restore_was_cut_short()) return authority;
    }

    // What was seen may be the middle of another process's work.
    const AuthorityLock lock = KOV_TRY(authority.lock());
    auto disk = KOV_TRY(read_disk_to_open(data));
    KOV_TRY(disk ? authority.repair(std::move(*disk), chain) : authority.create(chain));
    return authority;
}

void Authority::take_up(const AuthorityDisk& disk) {
    const auto seed = vault::load_node_secret(*data_, vault::AUTHORITY_XMSS).value_or(std::nullopt);
    has_xmss_seed_ = seed && seed->size() == crypto::XmssSeed::size();
    if (has_xmss_seed_) key_ = crypto::XmssKey(crypto::XmssSeed(*seed));
    key_.raise_index(disk.xmss_index);
    if (has_slh_key(disk)) copy_bytes(slh_pk_, disk.slh_pk);
    retired_roots_ = {disk.retired.begin(), disk.retired.end()};
    // Loading a secret moves it under an app lock that was set since it was stored.
    ignore_failure(read_restore_seed());
}

Result<void> Authority::create(const ChainView& chain) {
    if (const auto seed = KOV_TRY(vault::load_node_secret(*data_, vault::AUTHORITY_XMSS))) {
        if (seed->size() != crypto::XmssSeed::size()) return fail("authority seed is the wrong size");
        key_ = crypto::XmssKey(crypto::XmssSeed(*seed));
        skip_unaccounted_indices(highest_used_index(chain).value_or(0));
        skip_used_indices(chain);
    } else {
        key_ = crypto::new_random_xmss_key();
        KOV_TRY(vault::store_node_secret(*data_, vault::AUTHORITY_XMSS, key_.seed()));
    }
    has_xmss_seed_ = true;
    KOV_TRY(take_up_or_make_slh_key());
    return write_disk(*data_, to_disk());
}

Result<void> Authority::repair(AuthorityDisk disk, const ChainView& chain) {
    if (!all_zero(disk.xmss_seed)) KOV_TRY(vault::store_node_secret(*data_, vault::AUTHORITY_XMSS, disk.xmss_seed));
    take_up(disk);
    if (is_current_form(disk) && restore_was_cut_short()) {
        KOV_TRY(take_up_or_make_slh_key());
        disk.slh_pk = to_bytes(slh_pk_);
        KOV_TRY(write_disk(*data_, disk));
    }
    if (!has_xmss_seed_) return {};

    const bool interrupted = platform::path_exists(marker_path(*data_));
    if (interrupted) skip_unaccounted_indices(xmss_index());
    skip_used_indices(chain);
    if (!interrupted && is_current_form(disk) && xmss_index() == disk.xmss_index) return {};

    const bool seed_stays_in_file = disk.slh_seed.size() == crypto::SLH_SEED_BYTES &&
                                    !vault::store_node_secret(*data_, vault::AUTHORITY_SLH, disk.slh_seed);
    if (!has_slh_key(disk)) KOV_TRY(take_up_or_make_slh_key());
    AuthorityDisk repaired = to_disk();
    if (seed_stays_in_file) repaired.slh_seed = std::move(disk.slh_seed);
    KOV_TRY(write_disk(*data_, repaired));
    ignore_failure(platform::remove_file(marker_path(*data_)));
    return {};
}

/// A restore stores the seed and then announces its key. The public key begins with the last third of its seed, so
/// this builds no tree.
bool Authority::restore_was_cut_short() const {
    const Result<SecretBytes> seed = read_restore_seed();
    return seed && !starts_with(slh_pk_, ByteView(*seed).last(crypto::SLH_SEED_BYTES / 3));
}

Result<void> Authority::take_up_or_make_slh_key() {
    auto seed = KOV_TRY(vault::load_node_secret(*data_, vault::AUTHORITY_SLH));
    if (!seed) {
        platform::random_fill(seed.emplace(crypto::SLH_SEED_BYTES));
        KOV_TRY(vault::store_node_secret(*data_, vault::AUTHORITY_SLH, *seed));
    }
    const crypto::SlhKeypair keypair = KOV_TRY(restore_key(*seed));
    slh_pk_ = keypair.pk;
    return {};
}

std::optional<std::uint64_t> Authority::highest_used_index(const ChainView& chain) const {
    const auto& used = chain.used_xmss_indices();
    // The root is costly, and of no interest while no sealer at all has got as far as this key.
    const auto is_behind = [&](const auto& root_and_index) { return root_and_index.second < xmss_index(); };
    if (!has_xmss_seed_ || std::ranges::all_of(used, is_behind)) return std::nullopt;
    const auto own = used.find(xmss_root());
    return own == used.end() ? std::nullopt : std::optional(own->second);
}

void Authority::skip_used_indices(const ChainView& chain) {
    if (const auto highest = highest_used_index(chain)) key_.raise_index(saturating_add(*highest, 1));
}

void Authority::skip_unaccounted_indices(std::uint64_t from) {
    const std::uint64_t safe = saturating_add(from, INDEX_SAFETY_GAP);
    if (safe < crypto::XMSS_INDEX_LIMIT) key_.raise_index(safe);
}

crypto::XmssRoot Authority::xmss_root() const {
    return crypto::xmss_public_root(key_);
}

types::SovereignId Authority::sovereign_id() const {
    return types::sovereign_id_hash(xmss_root(), slh_pk_);
}

const LiveSealer* Authority::live_sealer(const ChainView& chain) const {
    return chain.sealers().find_by_slh_key(slh_pk_);
}

Result<AuthorityLock> Authority::lock() const {
    AuthorityLock lock;
    if (data_) {
        const Path path = platform::sibling_path_with_suffix(file_path(*data_), "lock");
        lock.guard_.emplace(KOV_TRY(platform::acquire_file_lock(path, LOCK_WAIT, LOCK_STALE_AGE)));
    }
    return lock;
}

AuthorityDisk Authority::to_disk() const {
    return {
        .xmss_seed = {},
        .xmss_index = xmss_index(),
        .slh_pk = to_bytes(slh_pk_),
        .slh_seed = {},
        .retired = {retired_roots_.begin(), retired_roots_.end()},
    };
}

/// Takes in what other processes have written, and gives the record to change and write back under the same lock.
Result<AuthorityDisk> Authority::refresh() {
    if (!data_) return to_disk();
    auto disk = KOV_TRY(read_disk(*data_, "cannot save the signing index, authority.json",
                                  "cannot save the signing index, file damaged"));
    if (!disk) return to_disk();
    key_.raise_index(disk->xmss_index);
    if (has_slh_key(*disk)) copy_bytes(slh_pk_, disk->slh_pk);
    retired_roots_.insert(disk->retired.begin(), disk->retired.end());
    return std::move(*disk);
}

Result<Bytes> Authority::sign_next_index(AuthorityDisk disk, const types::Digest& digest, const ChainView& chain) {
    if (!has_xmss_seed_) return fail("authority seed is missing from the vault");
    skip_used_indices(chain);
    if (data_ && xmss_index() < crypto::XMSS_INDEX_LIMIT) {
        disk.xmss_index = xmss_index() + 1;
        KOV_TRY(write_disk(*data_, disk));
    }
    return types::sign_authority_seal_xmss(key_, digest, slh_pk_);
}

Result<Bytes> Authority::seal_with_xmss(const AuthorityLock&, const types::Digest& digest, const ChainView& chain) {
    AuthorityDisk disk = KOV_TRY(refresh());
    return sign_next_index(std::move(disk), digest, chain);
}

Result<Bytes> Authority::seal_block(const AuthorityLock&, const types::Digest& preimage, const ChainView& chain) {
    AuthorityDisk disk = KOV_TRY(refresh());
    const LiveSealer* self = live_sealer(chain);
    const bool lost_xmss =
        self && (!has_xmss_seed_ || retired_roots_.contains(self->sovereign_id) ||
                 chain.sealers().slh_sealer_ids().contains(self->sovereign_id) || self->xmss_root != xmss_root());
    if (lost_xmss) {
        const crypto::SlhKeypair keypair = KOV_TRY(prefixed(load_restore_slh_key(), "consensus"));
        return types::sign_authority_seal_slh(keypair, preimage, self->xmss_root);
    }

    if (data_) set_marker(*data_);
    Result<Bytes> seal = sign_next_index(std::move(disk), preimage, chain);
    if (data_) ignore_failure(platform::remove_file(marker_path(*data_)));
    return seal;
}

Result<SecretBytes> Authority::read_restore_seed() const {
    if (!data_) return fail("no data dir");
    auto seed = KOV_TRY(vault::load_node_secret(*data_, vault::AUTHORITY_SLH));
    if (!seed) return fail("restore seed is missing from the vault");
    if (seed->size() != crypto::SLH_SEED_BYTES) return fail("restore seed is the wrong size");
    return std::move(*seed);
}

Result<crypto::SlhKeypair> Authority::load_restore_slh_key() const {
    const SecretBytes seed = KOV_TRY(read_restore_seed());
    return restore_key(seed);
}

Result<void> Authority::install_restored_slh_seed(ByteView seed, const ChainView& chain) {
    if (seed.size() != crypto::SLH_SEED_BYTES) return fail("restore seed is the wrong size");
    if (!data_) return fail("no data dir");
    const crypto::SlhKeypair keypair = KOV_TRY(restore_key(seed));

    const AuthorityLock held = KOV_TRY(lock());
    AuthorityDisk disk = KOV_TRY(refresh());
    const SealerSet& sealers = chain.sealers();
    if (!sealers.empty() && !sealers.find_by_slh_key(keypair.pk) && keypair.pk != slh_pk_) {
        return fail("shares do not match");
    }
    KOV_TRY(vault::store_node_secret(*data_, vault::AUTHORITY_SLH, seed));
    slh_pk_ = keypair.pk;
    disk.slh_pk = to_bytes(slh_pk_);
    disk.slh_seed.clear();
    return write_disk(*data_, disk);
}

}  // namespace kov::node
