#include "miner/economy.h"

#include "base/arithmetic.h"
#include "base/json/json.h"
#include "platform/file_lock.h"
#include "platform/whole_file.h"

namespace kov::miner {
namespace {

constexpr std::uint32_t MAX_DIFFICULTY_SETTING = 28;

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

Result<void> check_economy(const types::Economy& economy) {
    if (!economy.mine_only) return {};
    if (economy.max_supply == 0) return fail("mine-only economy refuses unlimited max_supply");
    if (economy.tail_reward == 0) return fail("tail reward must stay above zero");
    if (economy.difficulty_bits == 0 || economy.difficulty_bits > MAX_DIFFICULTY_SETTING) {
        return fail("mine-only difficulty_bits must be 1..={}, got {}", MAX_DIFFICULTY_SETTING,
                    economy.difficulty_bits);
    }
    return {};
}

Result<types::Economy> change_economy(const Path& data, const std::function<void(types::Economy&)>& change) {
    const auto lock = KOV_TRY(platform::lock_shared_file(economy_path(data)));
    types::Economy economy = KOV_TRY(load_economy(data));
    change(economy);
    KOV_TRY(check_economy(economy));
    KOV_TRY(platform::write_file_atomic(economy_path(data), json::to_pretty(economy)));
    return economy;
}

}  // namespace kov::miner
