#pragma once

#include <cstdint>

#include "types/block.h"

/// How many coins a mined block creates, and who receives them. Amounts are base units.
namespace kov::node {

/// The amount of a chain's n-th mint, counted from 1. Text blocks do not count, so they never skip an era. It falls in
/// steps and never reaches zero.
std::uint64_t scheduled_mint_amount(std::uint64_t n);

/// Whether the n-th mint comes after the five eras of the fast phase.
bool is_tail_mint(std::uint64_t n);

struct MintSplit {
    std::uint64_t miner = 0;
    /// Zero without a host, and the mint then has one note only.
    std::uint64_t host = 0;
};

/// The payout of the block that follows `mint_index` mined ones. A host, the live sealer that stamps the block and has
/// named a payout, takes half.
MintSplit split_mint(std::uint64_t mint_index, bool has_host);

/// The `work_commit` of a block whose first note pays `owner`. The work hash covers it, so work cannot be stolen.
types::Digest payout_id_of_owner(const types::OwnerTag& owner);

}  // namespace kov::node
