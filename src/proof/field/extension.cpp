#include "proof/field/extension.h"

namespace kov::proof {
namespace {

/// Its square is the base field's primitive 2^32-th root.
constexpr Fp2 LARGEST_TWO_POWER_ROOT{Fp(0), Fp(0xd95051a31cf4a6ef)};

}  // namespace

Fp2 ext_inverse(Fp2 a) {
    return ext_frobenius(a) * goldilocks_inverse(ext_norm(a));
}

Fp2 ext_root_of_unity(std::size_t n_log) {
    return n_log == Fp2::TWO_ADICITY ? LARGEST_TWO_POWER_ROOT : Fp2(goldilocks_root_of_unity(n_log));
}

Fp2 reduce_with_powers(std::span<const Fp2> terms, Fp2 x) {
    Fp2 sum;
    for (std::size_t i = terms.size(); i-- > 0;) sum = sum * x + terms[i];
    return sum;
}

std::vector<Fp> flatten_ext_elements(std::span<const Fp2> elements) {
    std::vector<Fp> flat;
    flat.reserve(2 * elements.size());
    for (const Fp2 element : elements) {
        flat.push_back(element.c0);
        flat.push_back(element.c1);
    }
    return flat;
}

}  // namespace kov::proof
