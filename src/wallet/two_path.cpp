#include "wallet/two_path.h"

#include "base/json/json.h"
#include "crypto/sha256.h"
#include "crypto/slh_dsa.h"
#include "crypto/xmss.h"
#include "platform/whole_file.h"
#include "types/sealer.h"

namespace kov::wallet {
namespace {

constexpr std::string_view TWO_PATH_FILE = "two_path.json";
constexpr std::string_view SLH_SEED_SALT = "mip.tarvolent.gux.b8";

}  // namespace

KOV_JSON_RECORD(TwoPathRecord, KOV_FIELD(id), KOV_FIELD(xmss_root), KOV_FIELD(slh_pk), KOV_FIELD(retired),
                KOV_FIELD(scheme).defaulted());

Result<TwoPathRecord> build_two_path_identity(const Path& wallet_folder, const WalletSeed& seed) {
    const auto xmss_root = crypto::xmss_public_root(crypto::XmssKey(seed));
    const auto slh_seed =
        crypto::hkdf_sha256<crypto::SLH_SEED_BYTES>(bytes_of(SLH_SEED_SALT), seed, bytes_of("slh_seed"));
    const auto slh = KOV_TRY(prefixed(crypto::slh_keypair_from_seed(slh_seed), "slh-dsa"));

    TwoPathRecord record{
        .id = types::sovereign_id_hash(xmss_root, slh.pk),
        .xmss_root = xmss_root,
        .slh_pk = to_bytes(slh.pk),
        .scheme = TWO_PATH_SCHEME,
    };
    KOV_TRY(platform::write_file_atomic(wallet_folder / TWO_PATH_FILE, json::to_compact(record)));
    return record;
}

Result<void> ensure_two_path_identity(const Path& wallet_folder, const WalletSeed& seed) {
    const auto record = read_two_path_record(wallet_folder);
    if (!record || (record->scheme != TWO_PATH_SCHEME && !record->retired)) {
        KOV_TRY(build_two_path_identity(wallet_folder, seed));
    }
    return {};
}

Result<TwoPathRecord> read_two_path_record(const Path& wallet_folder) {
    return json::parse<TwoPathRecord>(KOV_TRY(platform::read_text_file(wallet_folder / TWO_PATH_FILE)));
}

}  // namespace kov::wallet
