#include "types/chain_net.h"

#include "base/text.h"
#include "base/utf8.h"
#include "platform/whole_file.h"

namespace kov::types {
namespace {

constexpr std::string_view NET_FILE = "chain-net.json";

bool holds_a_chain(const Path& data) {
    return platform::path_exists(data / "blocks.json") || platform::path_exists(data / "ledger.json");
}

/// Never replaces the file: when two first commands race, one binds the folder and the other is judged by that.
Result<void> bind_folder(const Path& data, ChainNet net) {
    if (net != ChainNet::Lab && holds_a_chain(data)) {
        return fail("this folder already has a chain and no chain-net.json. It is lab. Do not retag it as testnet.");
    }
    const std::string text = fmt::format("{{\n  \"net\": \"{}\"\n}}\n", json::name_of(net));
    KOV_TRY(platform::create_file_atomic(data / NET_FILE, bytes_of(text)));
    return {};
}

}  // namespace

Result<ChainNet> parse_chain_net_name(std::string_view text) {
    const std::string name = to_ascii_lower(trim(text));
    if (name == "lab" || name == "local") return ChainNet::Lab;
    if (name == "testnet" || name == "public-testnet") return ChainNet::Testnet;
    if (name == "main" || name == "mainnet") return fail("this binary has no mainnet. Use lab or testnet.");
    return fail("unknown net {}. Use lab or testnet.", name);
}

Result<ChainNet> ensure_chain_net(const Path& data, ChainNet net) {
    KOV_TRY(platform::create_directories(data));
    if (!platform::path_exists(data / NET_FILE)) KOV_TRY(bind_folder(data, net));
    const ChainNet bound = KOV_TRY(read_chain_net(data));
    if (bound == net) return net;
    return fail("this data folder is {}. --net {} would mix nets. Use another folder.", json::name_of(bound),
                json::name_of(net));
}

Result<ChainNet> read_chain_net(const Path& data) {
    const auto text = KOV_TRY(prefixed(platform::read_text_file_if_present(data / NET_FILE), "{}", NET_FILE));
    if (!text) return fail("chain-net.json missing");

    // The file is scanned, not parsed, so a hand-edited one that is no longer JSON still names its network.
    constexpr std::string_view KEY = "\"net\"";
    const size_t key = text->find(KEY);
    if (key == std::string::npos) return fail("chain-net.json has no net");
    const auto between_quotes = split(std::string_view(*text).substr(key + KEY.size()), '"');
    if (between_quotes.size() < 3) return fail("chain-net.json has no net value");
    return parse_chain_net_name(between_quotes[1]);
}

std::optional<ChainNet> held_chain_net(const Path& data) {
    if (platform::path_exists(data / NET_FILE)) return read_chain_net(data).value_or(ChainNet::Lab);
    if (holds_a_chain(data)) return ChainNet::Lab;
    return std::nullopt;
}

}  // namespace kov::types
