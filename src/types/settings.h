#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json/declare.h"
#include "types/fee.h"
#include "types/pace.h"

/// A data folder's settings and registries, as records only: their files belong to the miner, the wallet and the mix.
namespace kov::types {

/// A mix hop's signed advertisement. `pk`, `auth` and `sig` are hex.
struct MixHopAd {
    std::string addr;
    /// The hop's X-Wing key.
    std::string pk;
    /// A newer advertisement of one key has a higher number.
    uint64_t seq = 0;
    /// The Unix second up to which it holds.
    uint64_t until = 0;
    /// The XMSS^MT root that made `sig`.
    std::string auth;
    std::string sig;

    bool operator==(const MixHopAd&) const = default;
};

struct MixDirectory {
    std::vector<MixHopAd> hops;

    bool operator==(const MixDirectory&) const = default;
};

/// The public identity of a connected wallet.
struct MeshWallet {
    std::string name;
    std::string address_id_hex;
    std::string owner_tag_hex;
    std::string payment_address;
    /// "unix:" and the seconds.
    std::string connected_at;

    bool operator==(const MeshWallet&) const = default;
};

struct MeshRegistry {
    uint32_t version = 1;
    std::vector<MeshWallet> wallets;

    bool operator==(const MeshRegistry&) const = default;
};

/// The defaults are those of a folder that has no miner settings yet.
struct MinerConfig {
    uint32_t version = 2;
    bool connected = false;
    /// Empty when an address was connected directly.
    std::string payout_wallet;
    std::string payout_address;
    uint64_t reward_per_block = 5;
    uint32_t difficulty_bits = MIN_WORK_BITS;
    uint64_t blocks_found = 0;
    uint64_t total_rewarded = 0;
    uint64_t total_hashes = 0;
    uint64_t last_block_height = 0;
    std::string last_work_hash_hex;
    uint64_t last_nonce = 0;

    bool operator==(const MinerConfig&) const = default;
};

/// The defaults are those of keys that a file leaves out. A folder without the file differs in `max_supply` alone.
struct Economy {
    /// Amounts are base units from version 2 on, whole coins before.
    uint32_t version = 2;
    bool mine_only = true;
    /// 0 is no limit.
    uint64_t max_supply = 0;
    uint64_t mined_supply = 0;
    uint64_t reward_per_block = 5 * COIN;
    uint64_t tail_reward = 95 * COIN / 100;
    std::string sealer_address;
    uint32_t difficulty_bits = MIN_WORK_BITS;

    bool operator==(const Economy&) const = default;
};

KOV_JSON_DECLARE(MixHopAd);
KOV_JSON_DECLARE(MixDirectory);
KOV_JSON_DECLARE(MeshWallet);
KOV_JSON_DECLARE(MeshRegistry);
KOV_JSON_DECLARE(MinerConfig);
KOV_JSON_DECLARE(Economy);

}  // namespace kov::types
