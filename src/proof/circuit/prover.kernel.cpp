#include <algorithm>
#include <new>

#include "proof/circuit/prover_kernels.h"
#include "proof/field/fft.h"
#include "proof/field/packed.h"

namespace kov::proof::KOV_ISA {
namespace {

constexpr std::size_t WIDTH = PackedField::WIDTH;

/// Hands out the lent memory as lists of vectors.
class Scratch {
public:
    explicit Scratch(VectorSlot* slots) : free_(slots) {}

    std::span<PackedField> take(std::size_t count) {
        PackedField* const vectors = new (free_) PackedField[count];
        free_ += count;
        return {vectors, count};
    }

    /// Room for `count` elements, a multiple of MAX_LANES.
    Fp* take_elements(std::size_t count) {
        Fp* const elements = new (free_) Fp[count];
        free_ += count / MAX_LANES;
        return elements;
    }

private:
    VectorSlot* free_;
};

/// Fills `values` from as many columns, starting with `first_column`. No processor follows hundreds of streams by
/// itself, so the next cache line of each is requested while this row is worked on.
void load_row(const FieldMatrix& matrix, std::size_t first_column, std::size_t row, std::span<PackedField> values) {
    const Fp* cell = matrix.column_data(first_column) + row;
    for (PackedField& value : values) {
        value = PackedField::load(cell);
        __builtin_prefetch(cell + MAX_LANES, 0, 2);
        cell += matrix.stride();
    }
}

void row_ratios(const RowRatiosJob& job, std::size_t begin, std::size_t end, VectorSlot* slots) {
    const CommonCircuitData& common = job.common;
    const std::size_t last_chunk = common.num_partial_products;
    Scratch scratch(slots);
    const auto wires = scratch.take(common.config.num_routed_wires);
    const auto sigmas = scratch.take(common.config.num_routed_wires);
    const auto numerators_so_far = scratch.take(last_chunk + 1);
    const auto denominators = scratch.take(last_chunk + 1);

    for (std::size_t row = begin; row < end; row += WIDTH) {
        load_row(job.trace, 0, row, wires);
        load_row(job.constants_sigmas, common.num_constants, row, sigmas);
        const PackedField x = PackedField::load(job.subgroup.column_data(0) + row);
        for (std::size_t i = 0; i < job.challenges.size(); ++i) {
            Fraction<PackedField> product{Fp(1), Fp(1)};
            for (std::size_t chunk = 0; chunk <= last_chunk; ++chunk) {
                const auto ratio = permutation_chunk<PackedField>(job.challenges[i], chunk,
                                                                  common.quotient_degree_factor, x, wires, sigmas);
                numerators_so_far[chunk] = product.numerator *= ratio.numerator;
                denominators[chunk] = ratio.denominator;
                product.denominator *= ratio.denominator;
            }
            // One inversion serves the row: going backwards, each chunk's denominator cancels out of it.
            PackedField inverse = inverse_or_zero(product.denominator);
            for (std::size_t chunk = last_chunk + 1; chunk-- > 0;) {
                const std::size_t column = chunk == last_chunk ? i : common.first_partial_product(i) + chunk;
                (numerators_so_far[chunk] * inverse).store(job.accumulators.column_data(column) + row);
                inverse *= denominators[chunk];
            }
        }
    }
}

/// Z and the lookup polynomials one row further, where the points of a vector are no longer neighbours.
void load_next_row(const QuotientJob& job, std::size_t point, std::span<PackedField> values) {
    const CommonCircuitData& common = job.plan.common;
    const std::size_t bits = job.domain.size_bits;
    const std::size_t points_per_row = std::size_t{1} << (bits - common.degree_bits());
    std::size_t next_points[WIDTH];
    for (std::size_t lane = 0; lane < WIDTH; ++lane) {
        next_points[lane] = reverse_bits(reverse_bits(point + lane, bits) + points_per_row, bits);
    }
    const auto gather = [&](std::size_t column) {
        Fp lanes[WIDTH];
        for (std::size_t lane = 0; lane < WIDTH; ++lane) lanes[lane] = job.accumulators.at(column, next_points[lane]);
        values[column] = PackedField::load(lanes);
    };
    for (std::size_t column = 0; column < common.config.num_challenges; ++column) gather(column);
    for (std::size_t column = common.first_lookup_poly(0); column < values.size(); ++column) gather(column);
}

/// A few points of many columns, one run after another. Read from the extensions themselves, each row touches a page
/// for each column, more pages than a processor's first-level translation cache holds; read from here, a few.
class Panel {
public:
    static constexpr std::size_t POINTS = QuotientJob::PANEL_POINTS;

    /// Room for POINTS points of each column.
    explicit Panel(Fp* room) : cells_(room) {}

    /// Appends `count` points from `point` on of the first `columns` columns of `matrix`.
    void copy(const FieldMatrix& matrix, std::size_t columns, std::size_t point, std::size_t count) {
        for (std::size_t column = 0; column < columns; ++column, ++filled_) {
            std::copy_n(matrix.column_data(column) + point, count, cells_ + filled_ * POINTS);
        }
    }

    /// Fills `values` from as many columns, starting with `first_column`, at `offset` points into the panel.
    void load_row(std::size_t first_column, std::size_t offset, std::span<PackedField> values) const {
        const Fp* cell = cells_ + first_column * POINTS + offset;
        for (PackedField& value : values) {
            value = PackedField::load(cell);
            cell += POINTS;
        }
    }

    void clear() { filled_ = 0; }

private:
    Fp* cells_;
    std::size_t filled_ = 0;
};

void quotient_values(const QuotientJob& job, std::size_t begin, std::size_t end, VectorSlot* slots) {
    static_assert(Panel::POINTS % MAX_LANES == 0);
    const CommonCircuitData& common = job.plan.common;
    Scratch scratch(slots);
    const auto constants_sigmas = scratch.take(job.constants_sigmas.columns());
    const auto wires = scratch.take(common.config.num_wires);
    const auto accumulators = scratch.take(common.num_accumulator_polys());
    const auto next_accumulators = scratch.take(common.num_accumulator_polys());
    const auto folded_wire_sums = scratch.take(job.folded_poseidon.size());
    VanishingEvaluator<PackedField> evaluator(job.plan, scratch.take(job.plan.scratch_size()), job.folded_poseidon);
    Panel panel(scratch.take_elements(job.panel_columns() * Panel::POINTS));
    const std::size_t first_wire = constants_sigmas.size();
    const std::size_t first_accumulator = first_wire + wires.size();

    for (std::size_t point = begin; point < end; point += WIDTH) {
        const std::size_t offset = (point - begin) % Panel::POINTS;
        if (offset == 0) {
            const std::size_t count = std::min(Panel::POINTS, end - point);
            panel.clear();
            panel.copy(job.constants_sigmas, constants_sigmas.size(), point, count);
            panel.copy(job.wires, wires.size(), point, count);
            panel.copy(job.accumulators, accumulators.size(), point, count);
        }
        const auto of_domain = [&](QuotientDomain::Column column) {
            return PackedField::load(job.domain.values.column_data(column) + point);
        };
        panel.load_row(0, offset, constants_sigmas);
        panel.load_row(first_wire, offset, wires);
        panel.load_row(first_accumulator, offset, accumulators);
        load_next_row(job, point, next_accumulators);
        for (std::size_t i = 0; i < folded_wire_sums.size(); ++i) {
            folded_wire_sums[i] = PackedField::load(job.folded_wire_sums.column_data(i) + point);
        }

        const auto values = evaluator.evaluate({.x = of_domain(QuotientDomain::POINT),
                                                .first_row = of_domain(QuotientDomain::FIRST_ROW),
                                                .constants_sigmas = constants_sigmas,
                                                .wires = wires,
                                                .accumulators = accumulators,
                                                .next_accumulators = next_accumulators,
                                                .folded_wire_sums = folded_wire_sums});
        for (std::size_t i = 0; i < values.size(); ++i) {
            (values[i] * of_domain(QuotientDomain::ROWS_VANISHING_INVERSE)).store(job.quotients.column_data(i) + point);
        }
    }
}

}  // namespace

const ProverKernels PROVER_KERNELS = {row_ratios, quotient_values};

}  // namespace kov::proof::KOV_ISA
