#include <set>

#include "proof/field/kernels.h"
#include "proof/field/random.h"
#include "support/field_samples.h"
#include "support/variants.h"

namespace kov::proof {
namespace {

using test::edge_elements;
using test::panic_text;
using test::sample_elements;

std::uint64_t modulo_p(Uint128 wide) {
    return static_cast<std::uint64_t>(wide % FIELD_ORDER);
}

std::vector<Fp> operands() {
    std::vector<Fp> elements = edge_elements();
    for (const Fp element : sample_elements(48, 1)) elements.push_back(element);
    return elements;
}

TEST(Field, AgreesWithWideIntegers) {
    for (const Fp a : operands()) {
        ProductSum<Fp> sum;
        std::uint64_t expected_sum = 0;
        for (const Fp b : operands()) {
            const Uint128 wide = a.value();
            ASSERT_EQ((a + b).value(), modulo_p(wide + b.value()));
            ASSERT_EQ((a - b).value(), modulo_p(wide + FIELD_ORDER - b.value()));
            ASSERT_EQ((a * b).value(), modulo_p(wide * b.value()));
            const Uint128 any_bits = ~((wide << 64) | b.value());
            ASSERT_EQ(goldilocks_reduce128(any_bits).value(), modulo_p(any_bits));
            sum.add(a, b);
            expected_sum = modulo_p(wide * b.value() + expected_sum);
            ASSERT_EQ(sum.value().value(), expected_sum);
        }
    }
}

TEST(Field, EveryVariantAgreesWithWideIntegers) {
    const std::vector<Fp> column = operands();
    const std::size_t n = column.size();
    test::for_each_isa([&] {
        const FieldKernels& kernels = field_kernels(n);
        for (const Fp b : column) {
            std::vector<Fp> products = column;
            kernels.scale_by_powers(products.data(), n, b, Fp(1));

            const Fp* const columns[] = {column.data(), column.data(), column.data()};
            const Fp2 weights[] = {{b, b}, {b, -b}, {b, Fp(0)}};
            std::vector<Fp> tripled(n);
            std::vector<Fp> cancelled(n, Fp(1));
            kernels.combine_columns(columns, weights, 3, 0, n, tripled.data(), cancelled.data());
            // A merge by the root 1 is a sum and a difference.
            std::vector<Fp> pairs = column;
            pairs.resize(2 * n, b);
            kernels.merge(pairs.data(), pairs.data(), n, n, Fp(1));
            for (std::size_t i = 0; i < n; ++i) {
                const Uint128 expected = modulo_p(Uint128{column[i].value()} * b.value());
                ASSERT_EQ(products[i].value(), modulo_p(expected));
                ASSERT_EQ(tripled[i].value(), modulo_p(3 * expected));
                ASSERT_EQ(cancelled[i].value(), 0U);
                ASSERT_EQ(pairs[i].value(), modulo_p(Uint128{column[i].value()} + b.value()));
                ASSERT_EQ(pairs[n + i].value(), modulo_p(Uint128{column[i].value()} + FIELD_ORDER - b.value()));
            }
        }
    });
}

TEST(Field, WordsFromPUpwardsAreReduced) {
    EXPECT_EQ(Fp(FIELD_ORDER - 1).value(), FIELD_ORDER - 1);
    EXPECT_EQ(Fp(FIELD_ORDER), Fp(0));
    EXPECT_EQ(Fp(UINT64_MAX).value(), 0xfffffffeU);
}

TEST(Field, InvertsSinglyAndInBatches) {
    for (std::size_t count = 0; count < 10; ++count) {
        std::vector<Fp> elements = sample_elements(count, count);
        const std::vector<Fp> inverses = batch_inverse_field(elements);
        ASSERT_EQ(inverses.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(elements[i] * inverses[i], Fp(1));
            const Fp2 element{elements[i], inverses[0]};
            EXPECT_EQ(element * ext_inverse(element), Fp2(Fp(1)));
        }
        elements.emplace_back(FIELD_ORDER);
        EXPECT_EQ(panic_text([&] { return batch_inverse_field(elements); }), "Tried to invert zero");
    }
    EXPECT_FALSE(goldilocks_try_inverse(Fp(0)));
    EXPECT_EQ(panic_text([] { return ext_inverse({}); }), "Tried to invert zero");
    EXPECT_EQ(goldilocks_inverse_2exp(32), Fp(0xfffffffe00000002));
}

TEST(Field, RootsOfUnityHaveTheirOrder) {
    const Fp2 x{Fp(0), Fp(1)};
    EXPECT_EQ(x * x, Fp2(Fp(7)));
    EXPECT_EQ(goldilocks_root_of_unity(32), exp_u64(Fp(7), (FIELD_ORDER - 1) >> 32));
    EXPECT_EQ(goldilocks_root_of_unity(1), -Fp(1));
    EXPECT_EQ(ext_root_of_unity(33) * ext_root_of_unity(33), ext_root_of_unity(32));
    EXPECT_EQ(panic_text([] { return ext_root_of_unity(34); }), "assertion failed: n_log <= Self::TWO_ADICITY");
    EXPECT_EQ(panic_text([] { return log2_of_power_of_two(6); }), "Not a power of two: 6");
}

// Each second matrix gets the memory that the one before it gave back: one huge page, then several.
TEST(FieldMatrix, LeavesNothingBehindInItsMemory) {
    const struct {
        std::size_t columns, rows, next_columns, next_rows;
    } cases[] = {{3, 50000, 2, 100000}, {40, 65536, 41, 64000}};
    for (const auto& sizes : cases) {
        static_cast<void>(test::sample_matrix(sizes.columns, sizes.rows, 0));
        const FieldMatrix next(sizes.next_columns, sizes.next_rows);
        for (std::size_t c = 0; c < next.columns(); ++c) {
            EXPECT_TRUE(std::ranges::all_of(next.column(c), &Fp::is_zero)) << sizes.columns << " columns, column " << c;
        }
    }
}

TEST(RandomElements, FillsExactlyItsRegionAndNeverRepeats) {
    RandomElements random = RandomElements::draw_key(platform::system_random()).value();
    FieldMatrix matrix(4, 20000);
    random.fill(matrix, {1, 3}, {5, 10000});
    random.fill(matrix, {1, 3}, {10000, 19999});

    std::set<std::uint64_t> seen;
    for (std::size_t column = 0; column < matrix.columns(); ++column) {
        for (std::size_t row = 0; row < matrix.rows(); ++row) {
            const bool inside = column >= 1 && column < 3 && row >= 5 && row < 19999;
            const std::uint64_t word = matrix.at(column, row).value();
            ASSERT_EQ(word != 0, inside);
            ASSERT_TRUE(!inside || seen.insert(word).second);
        }
    }
}

}  // namespace
}  // namespace kov::proof
