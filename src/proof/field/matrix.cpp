#include "proof/field/matrix.h"

#include <fmt/core.h>

#include "base/arithmetic.h"
#include "base/panic.h"

namespace kov::proof {
namespace {

constexpr std::size_t ELEMENTS_PER_LINE = WorkMemory::ALIGNMENT / sizeof(Fp);

std::size_t stride_for(std::size_t rows) {
    const std::size_t lines = div_ceil(rows, ELEMENTS_PER_LINE);
    return (lines | 1) * ELEMENTS_PER_LINE;
}

void check_index(std::size_t index, std::size_t length) {
    if (index >= length) panic(fmt::format("index {} is out of bounds for a length of {}", index, length));
}

}  // namespace

FieldMatrix::FieldMatrix(std::size_t columns, std::size_t rows)
    : columns_(columns), rows_(rows), stride_(stride_for(rows)), memory_(columns * stride_ * sizeof(Fp)) {}

std::span<Fp> FieldMatrix::column(std::size_t column) {
    check_index(column, columns_);
    return {column_data(column), rows_};
}

std::span<const Fp> FieldMatrix::column(std::size_t column) const {
    check_index(column, columns_);
    return {column_data(column), rows_};
}

std::vector<Fp> FieldMatrix::row(std::size_t row) const {
    check_index(row, rows_);
    std::vector<Fp> elements(columns_);
    for (std::size_t column = 0; column < columns_; ++column) elements[column] = at(column, row);
    return elements;
}

}  // namespace kov::proof
