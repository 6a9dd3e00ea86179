#include <algorithm>
#include <utility>

#include "proof/field/kernels.h"
#include "proof/field/packed.h"

namespace kov::proof::KOV_ISA {
namespace {

constexpr std::size_t WIDTH = PackedField::WIDTH;

/// A transform of up to this many elements stays in the first-level cache, together with its roots.
constexpr std::size_t CACHED_ELEMENTS = 2048;

KOV_FIELD_INLINE void butterfly(PackedField& u, PackedField& v, PackedField root) {
    const PackedField product = v * root;
    v = u - product;
    u += product;
}

/// Undoes `butterfly` up to a factor of two: u + v is twice the u it was given, and (u - v) / root twice the v.
KOV_FIELD_INLINE void unbutterfly(PackedField& u, PackedField& v, PackedField inverse_root) {
    const PackedField difference = u - v;
    u += v;
    v = difference * inverse_root;
}

/// PAIR on `count` pairs, in[i] and in[i + half], whose results go to out[i] and out[i + half].
template <void (*PAIR)(PackedField&, PackedField&, PackedField)>
void on_pairs(const Fp* in, Fp* out, std::size_t half, std::size_t count, Fp root) {
    const PackedField packed_root = root;
    for (std::size_t i = 0; i < count; i += WIDTH) {
        PackedField u = PackedField::load(in + i);
        PackedField v = PackedField::load(in + i + half);
        PAIR(u, v, packed_root);
        u.store(out + i);
        v.store(out + i + half);
    }
}

/// One split of the transform: in[i] + root * in[i + half] goes to out[i], the difference to out[i + half].
void split(const Fp* in, Fp* out, std::size_t half, std::size_t count, Fp root) {
    on_pairs<butterfly>(in, out, half, count, root);
}

/// One merge of `untransform`: in[i] + in[i + half] goes to out[i], the difference times `inverse_root` to
/// out[i + half].
void merge(const Fp* in, Fp* out, std::size_t half, std::size_t count, Fp inverse_root) {
    on_pairs<unbutterfly>(in, out, half, count, inverse_root);
}

/// One layer on blocks of 2 * half elements, half being at least a vector. Block k uses roots[k].
void split_blocks(const Fp* in, Fp* out, std::size_t n, std::size_t half, const Fp* roots) {
    for (std::size_t block = 0; block < n; block += 2 * half) split(in + block, out + block, half, half, *roots++);
}

/// Lane i of the result is lane source(i) of a followed by b.
template <auto SOURCE>
KOV_FIELD_INLINE PackedField shuffle(PackedField a, PackedField b) {
    return [&]<std::size_t... LANE>(std::index_sequence<LANE...>) {
        return PackedField::from_canonical(__builtin_shufflevector(a.value(), b.value(), SOURCE(LANE)...));
    }(std::make_index_sequence<WIDTH>());
}

/// The layers whose blocks are no longer than a vector. Each takes two vectors and gathers the first halves of all
/// their blocks in one and the second halves in the other. It leaves them so; only the last layer restores the order.
template <std::size_t HALF>
void split_within_vectors(Fp* values, std::size_t n, const Fp* table, std::size_t node) {
    const Fp* roots = table + node * (n / (2 * HALF));
    for (std::size_t i = 0; i < n; i += 2 * WIDTH, roots += WIDTH / HALF) {
        const PackedField a = PackedField::load(values + i);
        const PackedField b = PackedField::load(values + i + WIDTH);
        const PackedField next_roots = PackedField::load(roots);
        PackedField u = shuffle<[](std::size_t lane) { return (lane & HALF) != 0 ? WIDTH + lane - HALF : lane; }>(a, b);
        PackedField v = shuffle<[](std::size_t lane) { return (lane & HALF) != 0 ? WIDTH + lane : lane + HALF; }>(a, b);
        butterfly(u, v, shuffle<[](std::size_t lane) { return lane / HALF; }>(next_roots, next_roots));
        if constexpr (HALF == 1) {
            shuffle<[](std::size_t lane) { return lane % 2 * WIDTH + lane / 2; }>(u, v).store(values + i);
            shuffle<[](std::size_t lane) { return lane % 2 * WIDTH + (WIDTH + lane) / 2; }>(u, v).store(values + i +
                                                                                                        WIDTH);
        } else {
            u.store(values + i);
            v.store(values + i + WIDTH);
        }
    }
    if constexpr (HALF > 1) split_within_vectors<HALF / 2>(values, n, table, node);
}

/// Undoes the layers of `split_within_vectors`, from the last to the first. The shuffle that gathers the halves of
/// the blocks is its own inverse; only the last layer's restored order needs another.
template <std::size_t HALF>
void merge_within_vectors(Fp* values, std::size_t n, const Fp* inverse_table, std::size_t node) {
    const Fp* roots = inverse_table + node * (n / (2 * HALF));
    for (std::size_t i = 0; i < n; i += 2 * WIDTH, roots += WIDTH / HALF) {
        PackedField u = PackedField::load(values + i);
        PackedField v = PackedField::load(values + i + WIDTH);
        const PackedField next_roots = PackedField::load(roots);
        if constexpr (HALF == 1) {
            const PackedField restored = u;
            u = shuffle<[](std::size_t lane) { return 2 * lane; }>(restored, v);
            v = shuffle<[](std::size_t lane) { return 2 * lane + 1; }>(restored, v);
        }
        unbutterfly(u, v, shuffle<[](std::size_t lane) { return lane / HALF; }>(next_roots, next_roots));
        const PackedField a =
            shuffle<[](std::size_t lane) { return (lane & HALF) != 0 ? WIDTH + lane - HALF : lane; }>(u, v);
        const PackedField b =
            shuffle<[](std::size_t lane) { return (lane & HALF) != 0 ? WIDTH + lane : lane + HALF; }>(u, v);
        a.store(values + i);
        b.store(values + i + WIDTH);
    }
    if constexpr (2 * HALF < WIDTH) merge_within_vectors<2 * HALF>(values, n, inverse_table, node);
}

/// One layer of `untransform` on blocks of 2 * half elements, half being at least a vector. Block k uses roots[k].
void merge_blocks(Fp* values, std::size_t n, std::size_t half, const Fp* inverse_roots) {
    for (std::size_t block = 0; block < n; block += 2 * half) {
        merge(values + block, values + block, half, half, *inverse_roots++);
    }
}

void untransform(const Fp* values, Fp* coeffs, std::size_t n, const Fp* inverse_roots, std::size_t node) {
    if (n > CACHED_ELEMENTS) {
        untransform(values, coeffs, n / 2, inverse_roots, 2 * node);
        untransform(values + n / 2, coeffs + n / 2, n / 2, inverse_roots, 2 * node + 1);
        merge_blocks(coeffs, n, n / 2, inverse_roots + node);
        return;
    }
    if (values != coeffs) std::copy_n(values, n, coeffs);
    if (n == 1) return;
    if constexpr (WIDTH > 1) merge_within_vectors<1>(coeffs, n, inverse_roots, node);
    for (std::size_t half = WIDTH; half < n; half *= 2) {
        merge_blocks(coeffs, n, half, inverse_roots + node * (n / (2 * half)));
    }
}

void transform(const Fp* coeffs, Fp* values, std::size_t n, const Fp* roots, std::size_t node) {
    if (n == 1) {
        values[0] = coeffs[0];
        return;
    }
    split_blocks(coeffs, values, n, n / 2, roots + node);
    if (n > CACHED_ELEMENTS) {
        transform(values, values, n / 2, roots, 2 * node);
        transform(values + n / 2, values + n / 2, n / 2, roots, 2 * node + 1);
        return;
    }
    for (std::size_t half = n / 4, first = 2 * node; half >= WIDTH; half /= 2, first *= 2) {
        split_blocks(values, values, n, half, roots + first);
    }
    if constexpr (WIDTH > 1) split_within_vectors<WIDTH / 2>(values, n, roots, node);
}

void scale_by_powers(Fp* elements, std::size_t n, Fp start, Fp ratio) {
    Fp first_factors[WIDTH];
    Fp step(1);
    for (Fp& factor : first_factors) {
        factor = start * step;
        step *= ratio;
    }
    const bool constant = ratio.value() == 1;
    PackedField factors = PackedField::load(first_factors);
    for (std::size_t i = 0; i < n; i += WIDTH) {
        (PackedField::load(elements + i) * factors).store(elements + i);
        if (!constant) factors *= step;
    }
}

Fp sum_of_lanes(PackedField packed) {
    Fp sum;
    for (std::size_t lane = 0; lane < WIDTH; ++lane) sum += packed.lane(lane);
    return sum;
}

Fp2 inner_product(const Fp* column, const Fp* c0, const Fp* c1, std::size_t n) {
    ProductSum<PackedField> sum0;
    ProductSum<PackedField> sum1;
    for (std::size_t i = 0; i < n; i += WIDTH) {
        const PackedField elements = PackedField::load(column + i);
        sum0.add(elements, PackedField::load(c0 + i));
        sum1.add(elements, PackedField::load(c1 + i));
    }
    return {sum_of_lanes(sum0.value()), sum_of_lanes(sum1.value())};
}

void combine_columns(const Fp* const* columns, const Fp2* weights, std::size_t count, std::size_t begin,
                     std::size_t end, Fp* c0, Fp* c1) {
    // There are more columns than the processor's own prefetcher can follow.
    constexpr std::size_t PREFETCH_ROWS = 8;
    for (std::size_t i = begin; i < end; i += WIDTH) {
        const std::size_t ahead = i + PREFETCH_ROWS < end ? i + PREFETCH_ROWS : i;
        ProductSum<PackedField> sum0;
        ProductSum<PackedField> sum1;
        for (std::size_t k = 0; k < count; ++k) {
            __builtin_prefetch(columns[k] + ahead);
            const PackedField elements = PackedField::load(columns[k] + i);
            sum0.add(elements, weights[k].c0);
            sum1.add(elements, weights[k].c1);
        }
        sum0.value().store(c0 + i);
        sum1.value().store(c1 + i);
    }
}

}  // namespace

const FieldKernels FIELD_KERNELS{transform, untransform, merge, scale_by_powers, inner_product, combine_columns};

}  // namespace kov::proof::KOV_ISA
