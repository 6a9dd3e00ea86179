#include "node/consensus/emission.h"

#include <array>

#include "base/arithmetic.h"
#include "hash/blake2s.h"

namespace kov::node {
namespace {

/// Twenty years of one block a minute.
constexpr std::uint64_t ERA_MINTS = 10'519'200;
constexpr std::uint64_t FAST_ERAS = 5;

struct EmissionStep {
    std::uint64_t last_mint;
    std::uint64_t amount;
};

constexpr std::array<EmissionStep, 7> EMISSION_STEPS{{
    {1 * ERA_MINTS, 500'000'000},
    {2 * ERA_MINTS, 250'000'000},
    {3 * ERA_MINTS, 125'000'000},
    {4 * ERA_MINTS, 50'000'000},
    {5 * ERA_MINTS, 25'000'000},
    {10 * ERA_MINTS, 95'000'000},
    {15 * ERA_MINTS, 47'500'000},
}};

constexpr std::uint64_t LASTING_AMOUNT = 23'750'000;

}  // namespace

std::uint64_t scheduled_mint_amount(std::uint64_t n) {
    for (const EmissionStep& step : EMISSION_STEPS) {
        if (n <= step.last_mint) return step.amount;
    }
    return LASTING_AMOUNT;
}

bool is_tail_mint(std::uint64_t n) {
    return n > FAST_ERAS * ERA_MINTS;
}

MintSplit split_mint(std::uint64_t mint_index, bool has_host) {
    const std::uint64_t amount = scheduled_mint_amount(saturating_add(mint_index, 1));
    const std::uint64_t miner = has_host ? amount / 2 : amount;
    return {.miner = miner, .host = amount - miner};
}

types::Digest payout_id_of_owner(const types::OwnerTag& owner) {
    return hash::Blake2s("kov.miner.payout.v1").update(owner).finish();
}

}  // namespace kov::node
