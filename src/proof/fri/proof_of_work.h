#pragma once

#include <bit>
#include <cstdint>

#include "proof/fri/challenger.h"

namespace kov::proof {

/// Whether the challenge drawn after the nonce begins with `bits` zero bits.
constexpr bool meets_proof_of_work(Fp response, std::uint32_t bits) {
    return static_cast<std::uint32_t>(std::countl_zero(response.value())) >= bits;
}

/// A nonce which, once observed, makes the challenger's next challenge meet the proof of work. It searches on all
/// cores, from zero upwards, and finds the same nonce however many there are.
Fp fri_pow_search(const Challenger& challenger, std::uint32_t bits);

}  // namespace kov::proof
