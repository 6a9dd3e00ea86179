#pragma once

#include <cstddef>
#include <span>

#include "proof/field/goldilocks.h"
#include "proof/field/work_memory.h"

namespace kov::proof {

/// A table of field elements stored column by column: witnesses, batches of polynomials and their extensions.
///
/// It starts as zeros and is wiped when it goes. Each column begins on a cache line and may be read and written up to
/// the next multiple of eight rows, so a kernel needs no special case for a last, partial vector. The distance between
/// columns is an odd number of cache lines, so one row of many columns does not crowd into one cache set.
class FieldMatrix {
public:
    FieldMatrix() = default;
    FieldMatrix(std::size_t columns, std::size_t rows);

    KOV_FIELD_INLINE std::size_t columns() const { return columns_; }
    KOV_FIELD_INLINE std::size_t rows() const { return rows_; }

    /// The number of elements from the start of one column to the start of the next.
    KOV_FIELD_INLINE std::size_t stride() const { return stride_; }

    KOV_FIELD_INLINE Fp* column_data(std::size_t column) { return memory_.as<Fp>() + column * stride_; }
    KOV_FIELD_INLINE const Fp* column_data(std::size_t column) const { return memory_.as<Fp>() + column * stride_; }

    /// Panics for a column that does not exist.
    std::span<Fp> column(std::size_t column);
    std::span<const Fp> column(std::size_t column) const;

    KOV_FIELD_INLINE Fp& at(std::size_t column, std::size_t row) { return column_data(column)[row]; }
    KOV_FIELD_INLINE Fp at(std::size_t column, std::size_t row) const { return column_data(column)[row]; }

    /// Panics for a row that does not exist.
    std::vector<Fp> row(std::size_t row) const;

private:
    std::size_t columns_ = 0;
    std::size_t rows_ = 0;
    std::size_t stride_ = 0;
    WorkMemory memory_;
};

}  // namespace kov::proof
