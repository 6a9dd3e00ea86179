#pragma once

#include <cstdint>

#include "base/json/declare.h"
#include "base/result.h"
#include "platform/path.h"
#include "types/ids.h"
#include "wallet/keys.h"

/// "two_path.json": a wallet's two hash-based public keys, one stateful and one stateless, and the id of the pair.
/// It follows from the seed alone, so it can always be made again.
namespace kov::wallet {

inline constexpr std::uint8_t TWO_PATH_SCHEME = 3;

struct TwoPathRecord {
    types::SovereignId id;
    ByteArray<32> xmss_root{};
    Bytes slh_pk;
    /// A retired record is kept, whatever its scheme.
    bool retired = false;
    std::uint8_t scheme = 0;

    bool operator==(const TwoPathRecord&) const = default;
};

KOV_JSON_DECLARE(TwoPathRecord);

/// Computes the record, which takes two trees of one-time keys, and writes it.
Result<TwoPathRecord> build_two_path_identity(const Path& wallet_folder, const WalletSeed& seed);

/// Builds the record only when the file is missing, damaged or of an earlier scheme.
Result<void> ensure_two_path_identity(const Path& wallet_folder, const WalletSeed& seed);

Result<TwoPathRecord> read_two_path_record(const Path& wallet_folder);

}  // namespace kov::wallet
