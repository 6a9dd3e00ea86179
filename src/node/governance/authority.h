#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"
#include "crypto/slh_dsa.h"
#include "crypto/xmss.h"
#include "node/consensus/chain_view.h"
#include "platform/file_lock.h"

namespace kov::node {

/// While one lives, no other process signs for its folder. Signing asks for it, so the lock cannot be forgotten.
class AuthorityLock {
private:
    friend class Authority;
    AuthorityLock() = default;

    std::optional<platform::FileLockGuard> guard_;
};

/// This machine's two stamp keys. Their seeds lie in the vault, and "authority.json" holds what is public.
///
/// The XMSS^MT key can be forged once an index has signed twice. So the file is written only under its lock and from a
/// fresh read, its index never falls, and an index is on disk before the signature that uses it exists. That holds
/// whichever process signs and whenever one is killed. One thread uses an Authority at a time.
class Authority {
public:
    /// Random keys that belong to no folder. Nothing is written, and there is no restore seed.
    static Authority in_memory();

    /// Takes up the folder's keys, or makes them when it has none, and moves the index past those that `chain` shows as
    /// used. Seeds in the vault are never replaced: a lost file is rebuilt from them. It writes only when something
    /// changes. A folder whose XMSS^MT seed is lost still opens, and can seal with SLH-DSA.
    static Result<Authority> open(const std::filesystem::path& data, const ChainView& chain);

    const std::optional<std::filesystem::path>& data_dir() const { return data_; }
    const crypto::SlhPublicKey& slh_pk() const { return slh_pk_; }
    std::uint64_t xmss_index() const { return key_.next_index(); }
    /// The ids whose XMSS^MT key this folder no longer accepts, besides those that the chain has retired.
    const types::SovereignIdSet& retired_roots() const { return retired_roots_; }

    /// Both build the key's top tree on first use, which takes about a million hashes.
    crypto::XmssRoot xmss_root() const;
    types::SovereignId sovereign_id() const;

    /// The live sealer that this machine stamps as, or null when it is none. Builds nothing.
    const LiveSealer* live_sealer(const ChainView& chain) const;

    /// Waits up to a minute for other signers. A process must not take it twice.
    Result<AuthorityLock> lock() const;

    /// A seal over the preimage of the block that follows `chain`. It is made with the XMSS^MT key, or with SLH-DSA
    /// when the chain knows this sealer by an XMSS^MT key that is retired or not on this machine.
    Result<Bytes> seal_block(const AuthorityLock& lock, const types::Digest& preimage, const ChainView& chain);

    /// An XMSS^MT seal over anything else, such as an offer or a schedule.
    Result<Bytes> seal_with_xmss(const AuthorityLock& lock, const types::Digest& digest, const ChainView& chain);

    /// The SLH-DSA seed, with which alone a sealer can go on stamping.
    Result<SecretBytes> read_restore_seed() const;
    Result<crypto::SlhKeypair> load_restore_slh_key() const;

    /// Makes a seed rebuilt from shares this machine's SLH-DSA key. Too few or mixed shares give a random seed, so on a
    /// chain with sealers the key must be one of theirs or the one already here.
    Result<void> install_restored_slh_seed(ByteView seed, const ChainView& chain);

private:
    Authority();

    void take_up(const types::AuthorityDisk& disk);
    Result<void> create(const ChainView& chain);
    Result<void> repair(types::AuthorityDisk disk, const ChainView& chain);
    bool restore_was_cut_short() const;
    Result<void> take_up_or_make_slh_key();

    std::optional<std::uint64_t> highest_used_index(const ChainView& chain) const;
    void skip_used_indices(const ChainView& chain);
    void skip_unaccounted_indices(std::uint64_t from);

    types::AuthorityDisk to_disk() const;
    Result<types::AuthorityDisk> refresh();
    Result<Bytes> sign_next_index(types::AuthorityDisk disk, const types::Digest& digest, const ChainView& chain);

    std::optional<std::filesystem::path> data_;
    crypto::XmssKey key_;
    /// False while `key_` merely stands in for a seed that is lost. It then never signs.
    bool has_xmss_seed_ = true;
    crypto::SlhPublicKey slh_pk_{};
    types::SovereignIdSet retired_roots_;
};

}  // namespace kov::node
