#include "proof/field/goldilocks.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <bit>

#include "base/panic.h"

namespace kov::proof {
namespace {

/// 7^((p - 1) / 2^32).
constexpr Fp LARGEST_TWO_POWER_ROOT{0x185629dcda58878c};

/// Running products are kept in this many interleaved chains, so that a product need not wait for the one before.
constexpr std::size_t CHAINS = 4;

}  // namespace

std::optional<Fp> goldilocks_try_inverse(Fp x) {
    if (x.is_zero()) return std::nullopt;
    return inverse_or_zero(x);
}

Fp goldilocks_inverse(Fp x) {
    const std::optional<Fp> inverse = goldilocks_try_inverse(x);
    if (!inverse) panic("Tried to invert zero");
    return *inverse;
}

std::vector<Fp> batch_inverse_field(std::span<const Fp> elements) {
    // Forwards, each slot takes the product of what came before it in its chain.
    std::vector<Fp> inverses(elements.size());
    std::array<Fp, CHAINS> chain{Fp(1), Fp(1), Fp(1), Fp(1)};
    for (std::size_t i = 0; i < elements.size(); ++i) {
        inverses[i] = chain[i % CHAINS];
        chain[i % CHAINS] *= elements[i];
    }

    const Fp first_pair = chain[0] * chain[1];
    const Fp second_pair = chain[2] * chain[3];
    const Fp inverse = goldilocks_inverse(first_pair * second_pair);
    const Fp first_inverse = inverse * second_pair;
    const Fp second_inverse = inverse * first_pair;
    chain = {first_inverse * chain[1], first_inverse * chain[0], second_inverse * chain[3], second_inverse * chain[2]};

    // Backwards, each chain holds the inverse of its product up to and including element i.
    for (std::size_t i = elements.size(); i-- > 0;) {
        inverses[i] *= chain[i % CHAINS];
        chain[i % CHAINS] *= elements[i];
    }
    return inverses;
}

Fp goldilocks_inverse_2exp(std::size_t k) {
    constexpr Fp HALF{(FIELD_ORDER + 1) / 2};
    return exp_u64(HALF, k);
}

Fp goldilocks_root_of_unity(std::size_t n_log) {
    if (n_log > Fp::TWO_ADICITY) panic("assertion failed: n_log <= Self::TWO_ADICITY");
    return exp_power_of_2(LARGEST_TWO_POWER_ROOT, Fp::TWO_ADICITY - n_log);
}

std::vector<Fp> collect_field_powers(Fp base, Fp start, std::size_t count) {
    std::vector<Fp> powers(count, start);
    for (std::size_t i = 1; i < std::min(count, CHAINS); ++i) powers[i] = powers[i - 1] * base;
    const Fp step = exp_u64(base, CHAINS);
    for (std::size_t i = CHAINS; i < count; ++i) powers[i] = powers[i - CHAINS] * step;
    return powers;
}

std::size_t log2_of_power_of_two(std::size_t n) {
    if (!std::has_single_bit(n)) panic(fmt::format("Not a power of two: {}", n));
    return static_cast<std::size_t>(std::countr_zero(n));
}

}  // namespace kov::proof
