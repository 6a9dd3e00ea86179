#include "miner/config.h"

#include "base/json/json.h"
#include "platform/file_lock.h"
#include "platform/whole_file.h"
#include "wallet/slots.h"

namespace kov::miner {
namespace {

Path config_path(const Path& data) {
    return data / "miner.json";
}

Result<void> save_miner_config(const Path& data, const types::MinerConfig& config) {
    return platform::write_file_atomic(config_path(data), json::to_pretty(config));
}

}  // namespace

Result<types::MinerConfig> load_miner_config(const Path& data) {
    const auto text = KOV_TRY(platform::read_text_file_if_present(config_path(data)));
    return text ? json::parse<types::MinerConfig>(*text) : types::MinerConfig();
}

Result<types::MinerConfig> change_miner_config(const Path& data,
                                               const std::function<void(types::MinerConfig&)>& change) {
    const auto lock = KOV_TRY(platform::lock_shared_file(config_path(data)));
    types::MinerConfig config = KOV_TRY(load_miner_config(data));
    change(config);
    KOV_TRY(save_miner_config(data, config));
    return config;
}

Result<void> unlink_payout_wallet(const Path& data, std::string_view slot) {
    const auto lock = KOV_TRY(platform::lock_shared_file(config_path(data)));
    types::MinerConfig config = KOV_TRY(load_miner_config(data));
    if (wallet::slot_spelling(data, config.payout_wallet) != slot) return {};
    config.connected = false;
    config.payout_wallet.clear();
    config.payout_address.clear();
    return save_miner_config(data, config);
}

}  // namespace kov::miner
