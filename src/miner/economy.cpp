#include "miner/economy.h"

#include "base/arithmetic.h"
#include "base/json/json.h"
#include "platform/whole_file.h"

namespace kov::miner {
namespace {

/// All that the five eras before the tail pay.
constexpr std::uint64_t DEFAULT_MAX_SUPPLY = 9'993'240'000'000'000;

Path economy_path(const Path& data) {
    return data / "economy.json";
}

}  // namespace

Result<types::Economy> load_economy(const Path& data) {
    types::Economy defaults;
    defaults.max_supply = DEFAULT_MAX_SUPPLY;
    const auto text = KOV_TRY(platform::read_text_file_if_present(economy_path(data)));
    if (!text) return defaults;

    types::Economy economy = KOV_TRY(json::parse<types::Economy>(*text));
    if (economy.version < defaults.version) {
        for (std::uint64_t* amount : {&economy.max_supply, &economy.mined_supply, &economy.reward_per_block}) {
            *amount = saturating_mul(*amount, types::COIN);
        }
        economy.version = defaults.version;
    }
    if (economy.tail_reward == 0) economy.tail_reward = defaults.tail_reward;
    return economy;
}

}  // namespace kov::miner
