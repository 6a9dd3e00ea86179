#include "proof/fri/batch.h"

#include "base/panic.h"
#include "base/parallel.h"
#include "proof/field/fft.h"
#include "proof/field/kernels.h"
#include "proof/fri/instance.h"

namespace kov::proof {
namespace {

/// The first `count` powers of `point`, a power of two of them, as a column of c0 and a column of c1.
FieldMatrix powers_of(Fp2 point, std::size_t count) {
    FieldMatrix powers(2, count);
    Fp* const c0 = powers.column_data(0);
    Fp* const c1 = powers.column_data(1);
    c0[0] = Fp(1);
    // Each pass multiplies the powers so far by the next one, as a combination of the two columns.
    for (std::size_t known = 1; known < count; known *= 2, point *= point) {
        const Fp* const columns[] = {c0, c1};
        const Fp2 weights[] = {point, point * Fp2(Fp(0), Fp(1))};
        field_kernels(known).combine_columns(columns, weights, 2, 0, known, c0 + known, c1 + known);
    }
    return powers;
}

}  // namespace

PolynomialBatch commit_polynomial_coeffs(FieldMatrix polynomials, const CommitOptions& options, TimingTree& timing) {
    if (polynomials.columns() == 0) panic("a batch needs at least one polynomial");
    const std::size_t degree_log = log2_of_power_of_two(polynomials.rows());
    FieldMatrix lde(polynomials.columns() + salt_size(options.salt != nullptr), polynomials.rows()
                                                                                    << options.rate_bits);
    timed(timing, "FFT + blinding", [&] {
        if (options.salt != nullptr) options.salt->fill(lde, {polynomials.columns(), lde.columns()}, {0, lde.rows()});
    });
    // The transforms run within the tree's scope: each coset of the extension is hashed while the next is computed.
    const Extension extension(polynomials.rows(), lde.rows(), 0);
    const KeccakMerkleTree::LeafBlocks cosets{
        polynomials.rows(), polynomials.columns(), [&](FieldMatrix& leaves, std::size_t coset, std::size_t column) {
            extension.evaluate(coset, polynomials.column_data(column), leaves.column_data(column));
        }};
    KeccakMerkleTree tree = timed(timing, "build Merkle tree",
                                  [&] { return KeccakMerkleTree(std::move(lde), options.cap_height, cosets); });
    return {std::move(polynomials), std::move(tree), degree_log, options.rate_bits, options.salt != nullptr};
}

PolynomialBatch commit_polynomial_values(const FieldMatrix& values, const CommitOptions& options, TimingTree& timing) {
    FieldMatrix coeffs(values.columns(), values.rows());
    timed(timing, "IFFT", [&] {
        parallel_for(values.columns(),
                     [&](std::size_t i) { ifft_values_to_coeffs(values.column(i), coeffs.column(i)); });
    });
    return commit_polynomial_coeffs(std::move(coeffs), options, timing);
}

std::vector<std::vector<Fp2>> evaluate_polynomials_at(std::span<const PolynomialBatch* const> batches, Fp2 point) {
    std::vector<std::vector<Fp2>> values;
    // One task for each polynomial of all batches, so that small batches do not leave cores waiting.
    std::vector<std::pair<std::size_t, std::size_t>> tasks;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        if (batches[b]->polynomials.rows() != batches.front()->polynomials.rows())
            panic("Polynomial degrees inconsistent");
        values.emplace_back(batches[b]->polynomials.columns());
        for (std::size_t i = 0; i < values.back().size(); ++i) tasks.emplace_back(b, i);
    }
    if (batches.empty()) return values;
    const std::size_t n = batches.front()->polynomials.rows();
    const FieldMatrix powers = powers_of(point, n);
    const FieldKernels& kernels = field_kernels(n);
    parallel_for(tasks.size(), [&](std::size_t task) {
        const auto [b, i] = tasks[task];
        values[b][i] = kernels.inner_product(batches[b]->polynomials.column_data(i), powers.column_data(0),
                                             powers.column_data(1), n);
    });
    return values;
}

}  // namespace kov::proof
