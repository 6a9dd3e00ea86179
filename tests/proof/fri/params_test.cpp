#include "proof/fri/params.h"

#include "proof/fri/instance.h"
#include "support/field_samples.h"

namespace kov::proof {
namespace {

using Arities = std::vector<std::size_t>;

Arities arities(FriReductionStrategy strategy, std::size_t degree_bits, std::size_t cap_height, const Log& log = {}) {
    return fri_params_for_degree({std::move(strategy), 3, cap_height, 38, 16}, degree_bits, true, log)
        .reduction_arity_bits;
}

TEST(FriParams, StrategiesChooseTheArities) {
    EXPECT_EQ(arities(ConstantArity{3, 4}, 4, 4), Arities{});
    EXPECT_EQ(arities(ConstantArity{3, 4}, 7, 4), Arities{3});
    EXPECT_EQ(arities(ConstantArity{3, 4}, 14, 4), (Arities{3, 3, 3, 3}));
    EXPECT_EQ(arities(ConstantArity{3, 4}, 14, 11), (Arities{3, 3}));
    EXPECT_EQ(arities(FixedArities{{1, 5}}, 4, 4), (Arities{1, 5}));
    EXPECT_EQ(arities(MinimumSize{0}, 14, 4), Arities{});
    EXPECT_EQ(test::panic_text([] { return arities(ConstantArity{3, 1}, 2, 0); }),
              "assertion failed: degree_bits >= arity_bits");
}

TEST(FriParams, MinimumSizeFindsAndLogsTheSmallestProof) {
    EXPECT_EQ(fri_relative_proof_size(1, 1, 1, Arities{1}), 16U);
    std::string last_line;
    const Log log{LogLevel::Debug, [&](LogLevel, std::string_view, std::string_view text) { last_line = text; }};
    EXPECT_EQ(arities(MinimumSize{}, 16, 4, log), (Arities{4, 3}));
    EXPECT_EQ(last_line, "Smallest arity_bits [4, 3] results in estimated FRI proof size of 10560 elements");
}

TEST(FriInstance, OpenedValuesFollowTheOrderOfThePolynomials) {
    const CircuitSizes sizes{.degree_bits = 1,
                             .num_constants = 1,
                             .num_routed_wires = 2,
                             .num_wires = 3,
                             .num_challenges = 2,
                             .num_partial_products = 1,
                             .quotient_degree_factor = 2,
                             .num_lookup_polys = 1};
    // Each value spells out its point, its oracle and its polynomial.
    const auto values = [](std::uint64_t point, std::uint64_t oracle, std::uint64_t first, std::uint64_t end) {
        std::vector<Fp2> spelled;
        for (; first < end; ++first) spelled.emplace_back(Fp(point), Fp(100 * oracle + first));
        return spelled;
    };
    const std::vector<FriOpenedValues> opened = opening_set_to_fri_openings(
        {values(0, 0, 0, 1), values(0, 0, 1, 3), values(0, 1, 0, 3), values(0, 2, 0, 2), values(1, 2, 0, 2),
         values(0, 2, 2, 4), values(0, 3, 0, 4), values(0, 2, 4, 6), values(1, 2, 4, 6)});

    const Fp2 zeta{Fp(5), Fp(6)};
    const FriInstance instance = build_fri_instance(sizes, zeta);
    ASSERT_EQ(instance.batches.size(), 2U);
    EXPECT_EQ(instance.batches[1].point, -zeta);
    for (std::size_t point = 0; point < 2; ++point) {
        FriOpenedValues expected;
        for (const auto [oracle, polynomial] : instance.batches[point].polynomials) {
            EXPECT_LT(polynomial, instance.oracles.at(oracle).num_polys);
            expected.push_back(values(point, oracle, polynomial, polynomial + 1).front());
        }
        EXPECT_EQ(opened[point], expected);
    }
}

}  // namespace
}  // namespace kov::proof
