#include "proof/fri/prover.h"

#include <fmt/core.h>

#include <algorithm>
#include <vector>

#include "base/arithmetic.h"
#include "base/panic.h"
#include "base/parallel.h"
#include "proof/field/fft.h"
#include "proof/field/kernels.h"
#include "proof/fri/proof_of_work.h"

namespace kov::proof {
namespace {

using Oracles = std::span<const PolynomialBatch* const>;

/// A power of two: long enough runs for the prefetcher, and enough tasks for all cores.
constexpr std::size_t ROWS_PER_TASK = 256;

/// Extension elements as a column of their c0 and a column of their c1. The domains lie in the base field, so a
/// transform in the extension is just one of each column.
struct ExtensionColumn {
    FieldMatrix parts;

    explicit ExtensionColumn(std::size_t size) : parts(2, size) {}

    std::size_t size() const { return parts.rows(); }
    Fp2 get(std::size_t i) const { return {parts.at(0, i), parts.at(1, i)}; }
    void set(std::size_t i, Fp2 element) {
        parts.at(0, i) = element.c0;
        parts.at(1, i) = element.c1;
    }
};

/// Sets `composition` to the sum of alpha^j times polynomial j of the batch.
void compose(const FriPointBatch& batch, Oracles oracles, Fp2 alpha, ExtensionColumn& composition) {
    std::vector<const Fp*> columns;
    std::vector<Fp2> weights;
    for (const auto [oracle, polynomial] : batch.polynomials) {
        if (oracle >= oracles.size()) panic(fmt::format("oracle {} was not committed", oracle));
        columns.push_back(oracles[oracle]->polynomials.column(polynomial).data());
        weights.push_back(weights.empty() ? Fp(1) : weights.back() * alpha);
    }
    const FieldKernels& kernels = field_kernels(composition.size());
    parallel_chunks(composition.size(), ROWS_PER_TASK, [&](std::size_t begin, std::size_t end) {
        kernels.combine_columns(columns.data(), weights.data(), columns.size(), begin, end,
                                composition.parts.column_data(0), composition.parts.column_data(1));
    });
}

/// sum = sum * factor + (C(X) - C(point)) / (X - point), by synthetic division of C from the top.
///
/// The division is one chain through all coefficients. Cut into blocks, it runs on all cores: what the division of a
/// block alone leaves at its bottom is worked out first, and from those what each block receives from the ones above.
void add_quotient(ExtensionColumn& sum, Fp2 factor, const ExtensionColumn& composition, Fp2 point) {
    const std::size_t size = sum.size();
    const std::size_t blocks = div_ceil(size, ROWS_PER_TASK);
    const auto block_end = [&](std::size_t block) { return std::min(size, (block + 1) * ROWS_PER_TASK); };
    std::vector<Fp2> rests(blocks);
    parallel_for(blocks, [&](std::size_t block) {
        Fp2 rest;
        for (std::size_t i = block_end(block); i-- > block * ROWS_PER_TASK;) rest = rest * point + composition.get(i);
        rests[block] = rest;
    });
    std::vector<Fp2> carried(blocks);
    for (std::size_t block = blocks; block-- > 1;) {
        const Fp2 shift = exp_u64(point, block_end(block) - block * ROWS_PER_TASK);
        carried[block - 1] = carried[block] * shift + rests[block];
    }
    parallel_for(blocks, [&](std::size_t block) {
        Fp2 quotient_coeff = carried[block];
        for (std::size_t i = block_end(block); i-- > block * ROWS_PER_TASK;) {
            sum.set(i, sum.get(i) * factor + quotient_coeff);
            quotient_coeff = quotient_coeff * point + composition.get(i);
        }
    });
}

/// The one polynomial that has a low degree only if every opened value is right.
ExtensionColumn combine_openings(std::span<const FriPointBatch> batches, Oracles oracles, Fp2 alpha, std::size_t size,
                                 TimingTree& timing) {
    ExtensionColumn combined(size);
    ExtensionColumn composition(size);
    for (const FriPointBatch& batch : batches) {
        const std::size_t count = batch.polynomials.size();
        timed(timing, fmt::format("reduce batch of {} polynomials", count),
              [&] { compose(batch, oracles, alpha, composition); });
        add_quotient(combined, exp_u64(alpha, count), composition, batch.point);
    }
    return combined;
}

ExtensionColumn extend(const ExtensionColumn& coeffs, std::size_t rate_bits, std::size_t folded_bits) {
    ExtensionColumn codeword(coeffs.size() << rate_bits);
    coset_fft_columns(coeffs.parts, codeword.parts, folded_bits);
    return codeword;
}

/// In bit-reversed order, `arity` neighbours are the points that fold into one. They make one leaf, so that one path
/// opens all that a query needs.
FieldMatrix cut_into_leaves(const ExtensionColumn& codeword, std::size_t arity) {
    FieldMatrix leaves(2 * arity, codeword.size() / arity);
    parallel_chunks(leaves.rows(), ROWS_PER_TASK, [&](std::size_t begin, std::size_t end) {
        for (std::size_t column = 0; column < leaves.columns(); ++column) {
            const Fp* const source = codeword.parts.column_data(column % 2) + column / 2;
            Fp* const target = leaves.column_data(column);
            for (std::size_t leaf = begin; leaf < end; ++leaf) target[leaf] = source[leaf * arity];
        }
    });
    return leaves;
}

/// Every run of `arity` coefficients becomes its value at beta.
ExtensionColumn fri_fold_coeffs(const ExtensionColumn& coeffs, std::size_t arity, Fp2 beta) {
    ExtensionColumn folded(coeffs.size() / arity);
    parallel_chunks(folded.size(), ROWS_PER_TASK, [&](std::size_t begin, std::size_t end) {
        for (std::size_t term = arity; term-- > 0;) {
            for (std::size_t i = begin; i < end; ++i)
                folded.set(i, folded.get(i) * beta + coeffs.get(i * arity + term));
        }
    });
    return folded;
}

struct CommitPhase {
    std::vector<KeccakMerkleTree> trees;
    std::vector<Fp2> final_poly;
};

CommitPhase fri_commit_phase(ExtensionColumn coeffs, ExtensionColumn codeword, Challenger& challenger,
                             const FriParams& params) {
    CommitPhase phase;
    std::size_t folded_bits = 0;
    for (const std::size_t arity_bits : params.reduction_arity_bits) {
        if (!phase.trees.empty()) codeword = extend(coeffs, params.config.rate_bits, folded_bits);
        const std::size_t arity = std::size_t{1} << arity_bits;
        phase.trees.emplace_back(cut_into_leaves(codeword, arity), params.config.cap_height);
        challenger.observe_cap(phase.trees.back().cap());
        coeffs = fri_fold_coeffs(coeffs, arity, challenger.get_extension_challenge());
        folded_bits += arity_bits;
    }
    for (std::size_t i = 0; i < coeffs.size(); ++i) phase.final_poly.push_back(coeffs.get(i));
    challenger.observe_ext_elements(phase.final_poly);
    return phase;
}

Fp fri_proof_of_work(Challenger& challenger, std::uint32_t bits) {
    const Fp nonce = fri_pow_search(challenger, bits);
    challenger.observe_element(nonce);
    if (!meets_proof_of_work(challenger.get_challenge(), bits)) {
        panic("assertion failed: leading_zeros >= min_leading_zeros");
    }
    return nonce;
}

FriQueryRound open_query(std::size_t index, Oracles oracles, std::span<const KeccakMerkleTree> step_trees,
                         const FriParams& params) {
    FriQueryRound round;
    for (const PolynomialBatch* oracle : oracles) {
        round.initial_trees_proof.evals_proofs.push_back({oracle->lde().row(index), oracle->tree.prove(index)});
    }
    for (std::size_t step = 0; step < step_trees.size(); ++step) {
        index >>= params.reduction_arity_bits[step];
        const std::vector<Fp> leaf = step_trees[step].leaves().row(index);
        std::vector<Fp2> evals(leaf.size() / 2);
        for (std::size_t i = 0; i < evals.size(); ++i) evals[i] = {leaf[2 * i], leaf[2 * i + 1]};
        round.steps.push_back({std::move(evals), step_trees[step].prove(index)});
    }
    return round;
}

void check_oracles_fit(Oracles oracles, const FriParams& params) {
    for (const PolynomialBatch* oracle : oracles) {
        if (oracle->degree_log != params.degree_bits || oracle->rate_bits != params.config.rate_bits) {
            panic("Polynomial degrees inconsistent");
        }
    }
    // Panics for arities that fold away more than there is.
    static_cast<void>(params.final_poly_len());
}

}  // namespace

FriProof prove_fri_openings(std::span<const FriPointBatch> batches, Oracles oracles, Challenger& challenger,
                            const FriParams& params, TimingTree& timing) {
    check_oracles_fit(oracles, params);
    const Fp2 alpha = challenger.get_extension_challenge();
    ExtensionColumn coeffs = combine_openings(batches, oracles, alpha, std::size_t{1} << params.degree_bits, timing);
    ExtensionColumn codeword = timed(timing, fmt::format("perform final FFT {}", params.lde_size()),
                                     [&] { return extend(coeffs, params.config.rate_bits, 0); });
    CommitPhase phase = timed(timing, "fold codewords in the commitment phase", [&] {
        return fri_commit_phase(std::move(coeffs), std::move(codeword), challenger, params);
    });

    FriProof proof;
    for (const KeccakMerkleTree& tree : phase.trees) proof.commit_phase_caps.push_back(tree.cap());
    proof.final_poly = std::move(phase.final_poly);
    proof.pow_witness = timed(timing, "find proof-of-work witness",
                              [&] { return fri_proof_of_work(challenger, params.config.proof_of_work_bits); });
    // Each round gathers a row of every table, which is a cache miss for each of some three hundred columns.
    const auto indices = challenger.get_indices(params.config.num_query_rounds, params.lde_size());
    proof.query_rounds.resize(indices.size());
    parallel_for(indices.size(),
                 [&](std::size_t i) { proof.query_rounds[i] = open_query(indices[i], oracles, phase.trees, params); });
    return proof;
}

}  // namespace kov::proof
