#include "proof/fri/instance.h"

namespace kov::proof {
namespace {

enum Oracle : std::size_t { CONSTANTS_AND_SIGMAS, WIRES, ZS_AND_LOOKUPS, QUOTIENT };

struct PolynomialRange {
    Oracle oracle;
    std::size_t first;
    std::size_t count;
};

FriPointBatch open_at(Fp2 point, std::initializer_list<PolynomialRange> ranges) {
    FriPointBatch batch{point, {}};
    for (const PolynomialRange& range : ranges) {
        for (std::size_t i = 0; i < range.count; ++i) batch.polynomials.push_back({range.oracle, range.first + i});
    }
    return batch;
}

}  // namespace

std::vector<Fp2> concat_ext_slices(std::initializer_list<std::span<const Fp2>> slices) {
    std::size_t size = 0;
    for (const std::span<const Fp2> slice : slices) size += slice.size();
    std::vector<Fp2> values;
    values.reserve(size);
    for (const std::span<const Fp2> slice : slices) values.insert(values.end(), slice.begin(), slice.end());
    return values;
}

FriInstance build_fri_instance(const CircuitSizes& sizes, Fp2 zeta) {
    const std::size_t challenges = sizes.num_challenges;
    const PolynomialRange fixed{CONSTANTS_AND_SIGMAS, 0, sizes.num_constants + sizes.num_routed_wires};
    const PolynomialRange wires{WIRES, 0, sizes.num_wires};
    const PolynomialRange zs{ZS_AND_LOOKUPS, 0, challenges};
    const PolynomialRange zs_and_products{ZS_AND_LOOKUPS, 0, challenges * (1 + sizes.num_partial_products)};
    const PolynomialRange lookups{ZS_AND_LOOKUPS, zs_and_products.count, challenges * sizes.num_lookup_polys};
    const PolynomialRange quotient{QUOTIENT, 0, challenges * sizes.quotient_degree_factor};
    FriInstance instance;
    instance.oracles = {{fixed.count, false},
                        {wires.count, true},
                        {zs_and_products.count + lookups.count, true},
                        {quotient.count, true}};
    instance.batches.push_back(open_at(zeta, {fixed, wires, zs_and_products, quotient, lookups}));
    instance.batches.push_back(open_at(ext_root_of_unity(sizes.degree_bits) * zeta, {zs, lookups}));
    return instance;
}

std::vector<FriOpenedValues> opening_set_to_fri_openings(const OpeningSet& openings) {
    return {concat_ext_slices({openings.constants, openings.plonk_sigmas, openings.wires, openings.plonk_zs,
                               openings.partial_products, openings.quotient_polys, openings.lookup_zs}),
            concat_ext_slices({openings.plonk_zs_next, openings.lookup_zs_next})};
}

}  // namespace kov::proof
