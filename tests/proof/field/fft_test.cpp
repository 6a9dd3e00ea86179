#include "proof/field/fft.h"

#include <numeric>

#include "support/field_samples.h"
#include "support/variants.h"

namespace kov::proof {
namespace {

using test::evaluate_directly;
using test::sample_elements;

/// Every size up to 2^13, and two of those that share one transform among the cores.
std::vector<std::size_t> interpolation_bits() {
    std::vector<std::size_t> bits(14);
    std::iota(bits.begin(), bits.end(), 0);
    bits.insert(bits.end(), {15, 16});
    return bits;
}

/// Every position of a short column, and some forty of a long one.
std::size_t probe_step(std::size_t n) {
    return (n / 40) | 1;
}

TEST(Fft, ExtensionAgreesWithDirectEvaluation) {
    test::for_each_isa([] {
        for (std::size_t bits = 0; bits <= 13; ++bits) {
            const std::size_t lde_bits = bits + bits % 4;
            const std::size_t shift_squarings = bits % 3;
            const FieldMatrix coeffs = test::sample_matrix(2, std::size_t{1} << bits, bits);
            FieldMatrix values(2, std::size_t{1} << lde_bits);
            coset_fft_columns(coeffs, values, shift_squarings);
            for (std::size_t j = 0; j < values.rows(); j += probe_step(values.rows())) {
                const Fp x = exp_u64(Fp(7), 1U << shift_squarings) *
                             exp_u64(goldilocks_root_of_unity(lde_bits), reverse_bits(j, lde_bits));
                ASSERT_EQ(values.at(j % 2, j), evaluate_directly(coeffs.column(j % 2), x)) << bits << " bits, at " << j;
            }
        }
    });
}

TEST(Fft, InterpolationPassesThroughTheValues) {
    test::for_each_isa([] {
        for (const std::size_t bits : interpolation_bits()) {
            const std::vector<Fp> values = sample_elements(std::size_t{1} << bits, bits);
            std::vector<Fp> coeffs(values.size());
            ifft_values_to_coeffs(values, coeffs);
            for (std::size_t i = 0; i < values.size(); i += probe_step(values.size())) {
                ASSERT_EQ(evaluate_directly(coeffs, exp_u64(goldilocks_root_of_unity(bits), i)), values[i]) << bits;
            }

            FieldMatrix on_coset(1, values.size());
            const FieldMatrix polynomial = test::sample_matrix(1, values.size(), bits);
            coset_fft_columns(polynomial, on_coset);
            coset_ifft_in_place(on_coset.column(0));
            ASSERT_TRUE(std::ranges::equal(on_coset.column(0), polynomial.column(0))) << bits;
        }
    });
}

TEST(Fft, BitReversalMovesEveryElement) {
    EXPECT_EQ(reverse_bits(0b1011000000001, 13), 0b1000000001101U);
    for (const std::size_t bits : interpolation_bits()) {
        const std::vector<Fp> before = sample_elements(std::size_t{1} << bits, 0);
        std::vector<Fp> after = before;
        bit_reverse_in_place(after);
        for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[reverse_bits(i, bits)], before[i]);
    }
}

TEST(Fft, RefusesLengthsThatDoNotFit) {
    const auto extend = [](std::size_t from, std::size_t to) {
        FieldMatrix values(1, to);
        return test::panic_text([&] { coset_fft_columns(FieldMatrix(1, from), values); });
    };
    EXPECT_EQ(extend(3, 8), "Not a power of two: 3");
    EXPECT_EQ(extend(4, 12), "Not a power of two: 12");
    EXPECT_EQ(extend(8, 4), "Trying to pad a polynomial of length 8 to a length of 4.");
}

}  // namespace
}  // namespace kov::proof
