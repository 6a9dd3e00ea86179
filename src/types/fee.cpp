#include "types/fee.h"

#include <fmt/core.h>

#include <charconv>

#include "base/utf8.h"

namespace kov::types {
namespace {

constexpr size_t COIN_DECIMALS = 8;

Result<uint64_t> parse_digits(std::string_view digits) {
    uint64_t value = 0;
    const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (fault != std::errc{} || end != digits.data() + digits.size()) return fail("fee must be a number");
    return value;
}

Result<uint64_t> parse_base_units(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    const size_t point = text.find('.');
    const uint64_t whole = KOV_TRY(parse_digits(text.substr(0, point)));
    if (point == std::string_view::npos) return whole <= 1 ? whole * COIN : whole;

    std::string decimals(text.substr(point + 1));
    if (decimals.contains('.')) return fail("fee must be a number");
    if (decimals.size() > COIN_DECIMALS) return fail("fee has too many decimals");
    decimals.resize(COIN_DECIMALS, '0');
    const uint64_t fraction = KOV_TRY(parse_digits(decimals));
    if (whole > (UINT64_MAX - fraction) / COIN) return fail("fee is too large");
    return whole * COIN + fraction;
}

}  // namespace

std::string format_fee_amount(uint64_t amount) {
    if (amount == 0) return "free";
    if (amount >= MAX_FEE) return "1 KOV";
    const std::string decimals = fmt::format("{:0{}}", amount, COIN_DECIMALS);
    return fmt::format("0.{} KOV", decimals.substr(0, decimals.find_last_not_of('0') + 1));
}

Result<uint64_t> parse_fee_amount(std::string_view text) {
    text = trim(text);
    if (text.empty()) return fail("fee is empty");
    const uint64_t amount = KOV_TRY(parse_base_units(text));
    if (amount > MAX_FEE) return fail("fee cannot go above 1 KOV");
    return amount;
}

}  // namespace kov::types
