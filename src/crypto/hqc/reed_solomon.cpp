#include "crypto/hqc/reed_solomon.h"

#include <algorithm>

#include "crypto/constant_time.h"
#include "crypto/gf256.h"

namespace kov::crypto::hqc {
namespace {

using Field = Gf256<0x11D>;

constexpr size_t CHECK_BYTES = OUTER_CODEWORD_BYTES - MESSAGE_BYTES;
constexpr size_t ALPHA_ORDER = 255;

/// A polynomial, constant term first, or as many values side by side. All the work is done on whole rows, in loops
/// that the compiler vectorises.
using Row = ByteArray<CHECK_BYTES>;

constexpr Row filled(uint8_t value) {
    Row row{};
    row.fill(value);
    return row;
}

/// a·b + c, place by place.
constexpr Row mul_add(const Row& a, const Row& b, const Row& c = {}) {
    Row result{};
    for (size_t i = 0; i < result.size(); ++i) result[i] = Field::mul(a[i], b[i]) ^ c[i];
    return result;
}

/// The row moved up one place, `lowest` entering at the bottom; its top element is dropped.
constexpr Row shifted_up(const Row& row, uint8_t lowest = 0) {
    Row result{lowest};
    std::copy(row.begin(), row.end() - 1, result.begin() + 1);
    return result;
}

/// alpha^exponent_at(i) in place i.
template <class Function>
consteval Row alpha_powers(Function exponent_at) {
    Row row = filled(1);
    for (size_t i = 0; i < row.size(); ++i) {
        for (size_t step = 0; step < exponent_at(i); ++step) row[i] = Field::mul(row[i], 2);
    }
    return row;
}

/// Every codeword is zero at these points.
constexpr Row CODE_ROOTS = alpha_powers([](size_t i) { return i + 1; });

/// The error locator is zero at point i when message byte i is wrong.
constexpr Row MESSAGE_POINTS = alpha_powers([](size_t i) { return ALPHA_ORDER - (CHECK_BYTES + i); });

/// The generator polynomial without its leading coefficient, which is one.
constexpr Row GENERATOR = [] {
    Row product{1};
    for (const uint8_t root : CODE_ROOTS) product = mul_add(product, filled(root), shifted_up(product));
    return product;
}();

Row evaluate(ByteView coefficients, const Row& points) {
    Row values{};
    for (size_t i = coefficients.size(); i-- > 0;) values = mul_add(values, points, filled(coefficients[i]));
    return values;
}

uint8_t inner_product(const Row& a, const Row& b) {
    uint8_t sum = 0;
    for (const uint8_t term : mul_add(a, b)) sum ^= term;
    return sum;
}

/// Berlekamp-Massey in its form without division. The result is the error locator times some non-zero factor.
Row find_error_locator(const Row& syndromes) {
    Row locator{1};
    Row previous{1};
    Row latest_syndromes{};
    uint8_t previous_discrepancy = 1;
    uint32_t length = 0;
    for (uint32_t k = 0; k < syndromes.size(); ++k) {
        latest_syndromes = shifted_up(latest_syndromes, syndromes[k]);
        const uint8_t discrepancy = inner_product(locator, latest_syndromes);
        previous = shifted_up(previous);
        const Row next = mul_add(locator, filled(previous_discrepancy), mul_add(previous, filled(discrepancy)));

        const uint32_t grows = ~mask_if_zero(discrepancy) & ~mask_if_less(k, 2 * length);
        copy_if(grows, previous, locator);
        length = select(grows, k + 1 - length, length);
        previous_discrepancy = select(grows, discrepancy, previous_discrepancy);
        locator = next;
    }
    return locator;
}

/// The low terms of locator · syndromes.
Row find_error_evaluator(const Row& locator, const Row& syndromes) {
    Row product{};
    for (size_t i = CORRECTABLE_BYTES; i-- > 0;) {
        product = mul_add(syndromes, filled(locator[i]), shifted_up(product));
    }
    return product;
}

Row derivative(const Row& polynomial) {
    Row result{};
    for (size_t i = 1; i < polynomial.size(); i += 2) result[i - 1] = polynomial[i];
    return result;
}

Row evaluate_at_message_points(const Row& polynomial, size_t terms) {
    return evaluate(ByteView(polynomial).first(terms), MESSAGE_POINTS);
}

}  // namespace

OuterCodeword reed_solomon_encode(const Message& message) {
    Row remainder{};
    for (size_t i = MESSAGE_BYTES; i-- > 0;) {
        remainder = mul_add(GENERATOR, filled(message[i] ^ remainder.back()), shifted_up(remainder));
    }
    OuterCodeword codeword;
    std::ranges::copy(remainder, codeword.begin());
    std::ranges::copy(message, codeword.begin() + CHECK_BYTES);
    return codeword;
}

Message reed_solomon_decode(const OuterCodeword& received) {
    const Row syndromes = evaluate(received, CODE_ROOTS);
    const Row locator = find_error_locator(syndromes);

    // Forney's formula, computed for every message byte and applied only where the locator is zero.
    const Row locator_values = evaluate_at_message_points(locator, CORRECTABLE_BYTES + 1);
    const Row numerators = evaluate_at_message_points(find_error_evaluator(locator, syndromes), CORRECTABLE_BYTES);
    Row denominators = evaluate_at_message_points(derivative(locator), CORRECTABLE_BYTES);
    for (uint8_t& denominator : denominators) denominator = Field::inverse(denominator);
    const Row errors = mul_add(numerators, denominators);

    Message message;
    for (size_t i = 0; i < MESSAGE_BYTES; ++i) {
        message[i] = static_cast<uint8_t>(received[CHECK_BYTES + i] ^ (errors[i] & mask_if_zero(locator_values[i])));
    }
    return message;
}

}  // namespace kov::crypto::hqc
