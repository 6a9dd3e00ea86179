#include "proof/field/fft.h"

#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "base/panic.h"
#include "base/parallel.h"
#include "proof/field/kernels.h"

namespace kov::proof {
namespace {

/// The transform splits x^n - shift^n into its linear factors, by x^2m - r^2 = (x^m - r)(x^m + r). The splits form a
/// binary tree, and this table holds the r of node i at index i, its children being nodes 2i and 2i + 1.
///
/// The shift is thereby part of the roots and costs nothing. The first n / 2^k entries are also the table of
/// n / 2^k points with the shift shift^(2^k), which is the domain that folding by 2^k leads to.
FieldMatrix build_root_table(std::size_t n_log, Fp shift) {
    FieldMatrix table(1, std::size_t{1} << n_log);
    for (std::size_t depth = 0; depth < n_log; ++depth) {
        Fp* const level = table.column_data(0) + (std::size_t{1} << depth);
        level[0] = exp_power_of_2(shift, n_log - 1 - depth);
        for (std::size_t bit = 0; bit < depth; ++bit) {
            const std::size_t known = std::size_t{1} << bit;
            std::copy_n(level, known, level + known);
            field_kernels(known).scale_by_powers(level + known, known, goldilocks_root_of_unity(bit + 2), Fp(1));
        }
    }
    return table;
}

/// The root table with each entry inverted, for `untransform`.
FieldMatrix build_inverse_root_table(std::size_t n_log, Fp shift) {
    FieldMatrix table = build_root_table(n_log, shift);
    // Entry 0 is no node's.
    const std::span<Fp> entries = table.column(0).subspan(1);
    std::ranges::copy(batch_inverse_field(entries), entries.begin());
    return table;
}

/// Builds each table once: they are the same for every proof.
const Fp* cached_table(std::size_t n_log, Fp shift, bool inverted) {
    static std::mutex mutex;
    // Never destroyed: another thread may still be proving when the process exits.
    static auto& tables =
        *std::make_unique<std::map<std::tuple<std::size_t, std::uint64_t, bool>, FieldMatrix>>().release();
    if (n_log > Fp::TWO_ADICITY) panic("assertion failed: n_log <= Self::TWO_ADICITY");

    const std::lock_guard lock(mutex);
    FieldMatrix& table = tables[{n_log, shift.value(), inverted}];
    if (table.columns() == 0)
        table = inverted ? build_inverse_root_table(n_log, shift) : build_root_table(n_log, shift);
    return table.column_data(0);
}

const Fp* inverse_fft_root_table(std::size_t n_log, Fp shift) {
    return cached_table(n_log, shift, true);
}

const Fp* fft_root_table(std::size_t n_log, Fp shift) {
    return cached_table(n_log, shift, false);
}

/// From this length on, one inverse transform or bit reversal is shared among the cores: there may be fewer of them
/// than cores.
constexpr std::size_t SHARED_TRANSFORM_SIZE = std::size_t{1} << 15;
/// The shared inverse hands out the subtrees of this length whole, and works on the layers above them by itself.
constexpr std::size_t SUBTREE_SIZE = std::size_t{1} << 12;

/// `untransform` of the kernels, on all cores.
void shared_untransform(const FieldKernels& kernels, Fp* values, std::size_t n, const Fp* inverse_roots) {
    const std::size_t subtrees = n / SUBTREE_SIZE;
    parallel_for(subtrees, [&](std::size_t block) {
        Fp* const subtree = values + block * SUBTREE_SIZE;
        kernels.untransform(subtree, subtree, SUBTREE_SIZE, inverse_roots, subtrees + block);
    });
    for (std::size_t half = SUBTREE_SIZE, first_node = subtrees / 2; half < n; half *= 2, first_node /= 2) {
        parallel_chunks(n / 2, SUBTREE_SIZE / 2, [&](std::size_t begin, std::size_t end) {
            const std::size_t block = begin / half;
            Fp* const pairs = values + block * 2 * half + begin % half;
            kernels.merge(pairs, pairs, half, end - begin, inverse_roots[first_node + block]);
        });
    }
}

/// The coefficients of the polynomial that takes values[j] at the j-th point of the transform's order, on the coset
/// with the given shift; `values` may be `coeffs`.
void interpolate_transformed(std::span<const Fp> values, std::span<Fp> coeffs, Fp shift) {
    const std::size_t n = values.size();
    const std::size_t n_log = log2_of_power_of_two(n);
    const FieldKernels& kernels = field_kernels(n);
    const Fp* const inverse_roots = inverse_fft_root_table(n_log, shift);
    const Fp scale = goldilocks_inverse_2exp(n_log);
    if (n < SHARED_TRANSFORM_SIZE) {
        kernels.untransform(values.data(), coeffs.data(), n, inverse_roots, 1);
        return kernels.scale_by_powers(coeffs.data(), n, scale, Fp(1));
    }
    if (values.data() != coeffs.data()) std::ranges::copy(values, coeffs.begin());
    shared_untransform(kernels, coeffs.data(), n, inverse_roots);
    parallel_chunks(n, SUBTREE_SIZE, [&](std::size_t begin, std::size_t end) {
        kernels.scale_by_powers(coeffs.data() + begin, end - begin, scale, Fp(1));
    });
}

constexpr std::size_t TILE_BITS = 3;
constexpr std::size_t TILE = std::size_t{1} << TILE_BITS;

/// Exchanges element (i, j) of one tile with element (reversed j, reversed i) of another, or of itself.
void exchange_tiles(Fp* first, Fp* second, std::size_t row_stride) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < TILE; ++i) {
#pragma GCC unroll 8
        for (std::size_t j = 0; j < TILE; ++j) {
            if (first == second && i >= reverse_bits(j, TILE_BITS)) continue;
            std::swap(first[i * row_stride + j],
                      second[reverse_bits(j, TILE_BITS) * row_stride + reverse_bits(i, TILE_BITS)]);
        }
    }
}

}  // namespace

void bit_reverse_in_place(std::span<Fp> elements) {
    const std::size_t bits = log2_of_power_of_two(elements.size());
    if (bits < 2 * TILE_BITS) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (const std::size_t j = reverse_bits(i, bits); i < j) std::swap(elements[i], elements[j]);
        }
        return;
    }
    // A tile is the elements that share their middle bits: eight whole cache lines.
    const std::size_t middle_bits = bits - 2 * TILE_BITS;
    const auto exchange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t middle = begin; middle < end; ++middle) {
            const std::size_t mirror = reverse_bits(middle, middle_bits);
            if (middle <= mirror)
                exchange_tiles(&elements[middle * TILE], &elements[mirror * TILE], elements.size() / TILE);
        }
    };
    const std::size_t middles = std::size_t{1} << middle_bits;
    if (elements.size() < SHARED_TRANSFORM_SIZE) return exchange(0, middles);
    // Each pair of tiles is exchanged by the smaller of its two middles alone.
    parallel_chunks(middles, SUBTREE_SIZE / (TILE * TILE), exchange);
}

Extension::Extension(std::size_t coeff_count, std::size_t point_count, std::size_t shift_squarings)
    : n_(coeff_count),
      cosets_(point_count >> log2_of_power_of_two(coeff_count)),
      roots_(fft_root_table(log2_of_power_of_two(point_count) + shift_squarings, COSET_SHIFT)) {
    if (point_count < coeff_count) {
        panic(fmt::format("Trying to pad a polynomial of length {} to a length of {}.", coeff_count, point_count));
    }
}

void Extension::evaluate(std::size_t coset, const Fp* coeffs, Fp* values) const {
    field_kernels(n_).transform(coeffs, values + coset * n_, n_, roots_, cosets_ + coset);
}

void coset_fft_columns(const FieldMatrix& coeffs, FieldMatrix& values, std::size_t shift_squarings) {
    if (values.columns() < coeffs.columns()) panic("no room for the extension of every polynomial");
    const Extension extension(coeffs.rows(), values.rows(), shift_squarings);
    parallel_for(coeffs.columns() * extension.cosets(), [&](std::size_t task) {
        const std::size_t column = task / extension.cosets();
        extension.evaluate(task % extension.cosets(), coeffs.column_data(column), values.column_data(column));
    });
}

void coset_fft(std::span<const Fp> coeffs, std::span<Fp> values) {
    const Extension extension(coeffs.size(), values.size(), 0);
    for (std::size_t coset = 0; coset < extension.cosets(); ++coset) {
        extension.evaluate(coset, coeffs.data(), values.data());
    }
}

void coset_ifft_in_place(std::span<Fp> values) {
    // Bit-reversed order is the transform's own: the inverse needs no reordering.
    interpolate_transformed(values, values, COSET_SHIFT);
}

void ifft_values_to_coeffs(std::span<const Fp> values, std::span<Fp> coeffs) {
    if (values.size() != coeffs.size()) panic("Polynomial degrees inconsistent");
    if (values.data() != coeffs.data()) std::ranges::copy(values, coeffs.begin());
    bit_reverse_in_place(coeffs);
    interpolate_transformed(coeffs, coeffs, Fp(1));
}

}  // namespace kov::proof
