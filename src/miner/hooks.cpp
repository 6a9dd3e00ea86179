#include "miner/hooks.h"

#include "base/hex.h"
#include "base/json/json.h"
#include "miner/config.h"
#include "miner/economy.h"
#include "miner/payout.h"
#include "net/link_identity.h"
#include "net/link_pins.h"
#include "net/mix/directory.h"
#include "node/node_state.h"
#include "platform/file.h"
#include "vault/app_lock.h"
#include "vault/hold.h"
#include "vault/secret_names.h"
#include "vault/session.h"

namespace kov::miner {
namespace {

struct ChainFacts {
    std::uint64_t height = 0;
    std::size_t live_sealers = 0;
    bool is_sealer = false;
};

Result<ChainFacts> facts_with_keys(const Path& data, types::ChainNet net) {
    const node::NodeState node = KOV_TRY(node::open_node(data, net));
    return ChainFacts{node.view.height(), node.view.sealers().live().size(),
                      node.authority.live_sealer(node.view) != nullptr};
}

Result<ChainFacts> facts_without_keys(const Path& data, types::ChainNet net) {
    node::ChainView chain;
    std::uint64_t generation = 0;
    KOV_TRY(node::ChainStore(data, net, platform::system_clock()).update_view(chain, generation));
    return ChainFacts{chain.height(), chain.sealers().live().size(), false};
}

json::Object miner_section(const types::MinerConfig& config) {
    const bool connected = require_payout_address(config).has_value();
    return {
        {"connected", connected},
        {"count", connected ? 1 : 0},
        {"note", "Miners are not a roster. This count is this machine only. Hash share is mint share."},
        {"payout_set", connected},
        {"payout_wallet", config.payout_wallet.empty() ? json::Value() : config.payout_wallet},
    };
}

json::Object sealer_section(const ChainFacts& chain, const types::Economy& economy) {
    return {
        {"live", chain.live_sealers},
        {"max", node::MAX_SEALERS},
        {"note", "Live stamp keys on the chain. Join is sealer offer then sealer add. Do not copy authority.json."},
        {"payout_set", types::looks_like_payment_address(economy.sealer_address)},
        {"this_machine", chain.is_sealer},
    };
}

/// A stand-in's id is of no use to whoever would pin it.
std::string lasting_link_id(const Path& data) {
    const auto identity = net::open_or_create_link_identity(data);
    return identity && net::require_lasting_identity(*identity) ? to_hex(identity->id) : "";
}

json::Object link_section(const Path& data, bool has_keys) {
    const auto pins = net::LinkPins::load(data);
    return {
        {"allow_list", platform::is_file(data / "link-allow.json")},
        {"distinct_pins", pins ? pins->pinned_link_id_count() : 0},
        {"home_host", "127.0.0.1:9944"},
        {"note",
         "This computer can mine, stamp, peer, and mix on its own. Home listen is 127.0.0.1:9944. You do not hunt IPs "
         "for that. Two different pins are only if this box listens on the public internet."},
        {"pins", pins ? pins->pinned_link_ids().size() : 0},
        {"public_min", 2},
        {"this_id", has_keys ? lasting_link_id(data) : ""},
    };
}

std::size_t count_mix_hops(const Path& data) {
    return net::load_mix_directory(data, platform::unix_now()).value_or(net::MixDirectory{}).hops.size();
}

json::Object mix_section(const Path& data) {
    const Path held_key = vault::held_secret_path(data, vault::MIX_KEY);
    return {
        {"home_host", "127.0.0.1:9950"},
        {"hops", count_mix_hops(data)},
        {"note", "Votes stay off the mix. Cover traffic is for text. This hop can sit on this same computer."},
        {"this_machine", platform::is_file(data / vault::MIX_KEY) || platform::is_file(held_key)},
    };
}

}  // namespace

Result<json::Object> miner_hooks(const Path& data, types::ChainNet unbound) {
    const types::MinerConfig config = KOV_TRY(load_miner_config(data));
    const types::Economy economy = KOV_TRY(load_economy(data));
    const bool has_keys = vault::session_app_password() || !vault::app_lock_exists(data);
    const types::ChainNet net = node::folder_net(data, unbound);
    const ChainFacts chain = KOV_TRY(has_keys ? facts_with_keys(data, net) : facts_without_keys(data, net));
    return json::Object{
        {"height", chain.height},
        {"link", link_section(data, has_keys)},
        {"miner", miner_section(config)},
        {"mix", mix_section(data)},
        {"ok", true},
        {"sealer", sealer_section(chain, economy)},
    };
}

}  // namespace kov::miner
