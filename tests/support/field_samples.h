#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/panic.h"
#include "proof/field/extension.h"
#include "proof/field/matrix.h"

namespace kov::test {

/// Scrambled elements that follow from the seed by a rule which is one line in any language.
inline std::vector<proof::Fp> sample_elements(std::size_t count, std::uint64_t seed) {
    std::vector<proof::Fp> elements;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t word = (seed * 1000003 + i + 1) * 0x9e3779b97f4a7c15;
        elements.emplace_back(word * word * word);
    }
    return elements;
}

/// Column c is `sample_elements(rows, seed + c)`.
inline proof::FieldMatrix sample_matrix(std::size_t columns, std::size_t rows, std::uint64_t seed) {
    proof::FieldMatrix matrix(columns, rows);
    for (std::size_t c = 0; c < columns; ++c) std::ranges::copy(sample_elements(rows, seed + c), matrix.column_data(c));
    return matrix;
}

/// Elements at which a carry or a borrow of the reduction comes or goes.
inline std::vector<proof::Fp> edge_elements() {
    std::vector<proof::Fp> elements;
    for (const std::uint64_t word :
         {0ULL, 1ULL, 2ULL, 0xfffffffeULL, 0xffffffffULL, 1ULL << 32, 1ULL << 48, 1ULL << 63}) {
        elements.emplace_back(word);
        elements.emplace_back(proof::FIELD_ORDER - 1 - word);
    }
    return elements;
}

/// Horner's rule, one coefficient at a time.
template <class F>
F evaluate_directly(std::span<const proof::Fp> coeffs, F x) {
    F sum;
    for (std::size_t i = coeffs.size(); i-- > 0;) sum = sum * x + coeffs[i];
    return sum;
}

/// The message of the panic that `action` ends in.
template <class Action>
std::string panic_text(const Action& action) {
    try {
        static_cast<void>(action());
    } catch (const Panic& panic) {
        return panic.what();
    }
    return "no panic";
}

}  // namespace kov::test
