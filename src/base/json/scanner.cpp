#include "base/json/scanner.h"

#include <algorithm>
#include <charconv>

#include "base/utf8.h"

namespace kov::json {
namespace {

constexpr std::string_view EOF_IN_STRING = "EOF while parsing a string";
constexpr std::string_view EOF_IN_VALUE = "EOF while parsing a value";
constexpr std::string_view BAD_CODE_POINT = "invalid unicode code point";

constexpr uint32_t HIGH_SURROGATES = 0xd800;
constexpr uint32_t LOW_SURROGATES = 0xdc00;
constexpr uint32_t SURROGATES_PER_HALF = 0x400;

/// Beyond the length of any text, so that no run of digits can make up for a capped exponent.
constexpr int64_t EXPONENT_CAP = int64_t{1} << 56;

bool is_surrogate(uint32_t unit, uint32_t half) {
    return unit >= half && unit < half + SURROGATES_PER_HALF;
}

template <class T>
bool convert(std::string_view token, T& out) {
    return std::from_chars(token.data(), token.data() + token.size(), out).ec == std::errc{};
}

/// Tells overflow from underflow for a number that no double holds.
bool is_huge(std::string_view whole, std::string_view fraction, int64_t exponent) {
    if (whole != "0") return exponent + static_cast<int64_t>(whole.size()) > 0;
    return exponent > static_cast<int64_t>(fraction.find_first_not_of('0'));
}

}  // namespace

bool Scanner::take_if(char wanted) {
    if (current() != wanted) return false;
    ++offset_;
    return true;
}

Result<void> Scanner::take_word(std::string_view word) {
    for (const char letter : word) {
        if (!take_if(letter)) return refuse_next(current() == END ? EOF_IN_VALUE : "expected ident");
    }
    return {};
}

std::string_view Scanner::take_digits() {
    const size_t start = offset_;
    while (current() >= '0' && current() <= '9') ++offset_;
    return text_.substr(start, offset_ - start);
}

Result<std::string_view> Scanner::take_required_digits() {
    const std::string_view digits = take_digits();
    if (digits.empty()) return refuse_next(current() == END ? EOF_IN_VALUE : "invalid number");
    return digits;
}

Result<int64_t> Scanner::take_exponent() {
    const bool negative = !take_if('+') && take_if('-');
    const std::string_view digits = KOV_TRY(take_required_digits());
    int64_t size = 0;
    for (const char digit : digits) size = std::min(size * 10 + (digit - '0'), EXPONENT_CAP);
    return negative ? -size : size;
}

Result<Number> Scanner::take_number() {
    const size_t start = offset_;
    const bool negative = take_if('-');
    const size_t whole_start = offset_;
    const std::string_view whole = KOV_TRY(take_required_digits());
    if (whole.size() > 1 && whole.front() == '0') return refuse_at(whole_start + 2, "invalid number");

    std::string_view fraction;
    int64_t exponent = 0;
    if (take_if('.')) fraction = KOV_TRY(take_required_digits());
    if (take_if('e') || take_if('E')) exponent = KOV_TRY(take_exponent());

    const std::string_view token = text_.substr(start, offset_ - start);
    if (offset_ == whole_start + whole.size()) {
        if (uint64_t value = 0; !negative && convert(token, value)) return value;
        if (int64_t value = 0; negative && convert(token, value) && value != 0) return value;
    }
    if (double value = 0; convert(token, value)) return value;
    if (is_huge(whole, fraction, exponent)) return refuse("number out of range");
    return negative ? -0.0 : 0.0;
}

Result<std::string_view> Scanner::take_string() {
    ++offset_;
    unescaped_.clear();
    while (true) {
        const size_t start = offset_;
        while (current() >= ' ' && current() != '"' && current() != '\\') ++offset_;
        const std::string_view plain = text_.substr(start, offset_ - start);
        if (take_if('"')) {
            const std::string_view whole = unescaped_.empty() ? plain : std::string_view(unescaped_.append(plain));
            if (!is_utf8(whole)) return refuse(BAD_CODE_POINT);
            return whole;
        }
        if (current() == END) return refuse(EOF_IN_STRING);
        if (!take_if('\\')) return refuse_next("control character (\\u0000-\\u001F) found while parsing a string");
        unescaped_ += plain;
        KOV_TRY(take_escape());
    }
}

Result<void> Scanner::take_escape() {
    constexpr std::string_view LETTERS = "\"\\/bfnrt";
    constexpr std::string_view MEANINGS = "\"\\/\b\f\n\r\t";
    if (current() == END) return refuse(EOF_IN_STRING);
    if (take_if('u')) {
        const uint32_t code_point = KOV_TRY(take_code_point());
        append_utf8(unescaped_, code_point);
        return {};
    }
    const size_t letter = LETTERS.find(text_[offset_++]);
    if (letter == std::string_view::npos) return refuse("invalid escape");
    unescaped_ += MEANINGS[letter];
    return {};
}

Result<uint32_t> Scanner::take_code_unit() {
    constexpr size_t DIGITS = 4;
    if (rest().size() < DIGITS) return refuse_at(text_.size(), EOF_IN_STRING);
    const char* const first = text_.data() + offset_;
    offset_ += DIGITS;
    uint32_t unit = 0;
    if (std::from_chars(first, first + DIGITS, unit, 16).ptr != first + DIGITS) return refuse("invalid escape");
    return unit;
}

Result<uint32_t> Scanner::take_code_point() {
    const uint32_t high = KOV_TRY(take_code_unit());
    if (is_surrogate(high, LOW_SURROGATES)) return refuse(BAD_CODE_POINT);
    if (!is_surrogate(high, HIGH_SURROGATES)) return high;

    constexpr std::string_view LONE = "lone leading surrogate in hex escape";
    if (!take_if('\\')) return refuse_next(current() == END ? EOF_IN_STRING : LONE);
    if (!take_if('u')) return refuse_next(current() == END ? EOF_IN_STRING : "unexpected end of hex escape");
    const uint32_t low = KOV_TRY(take_code_unit());
    if (!is_surrogate(low, LOW_SURROGATES)) return refuse(LONE);
    return 0x10000 + (high - HIGH_SURROGATES) * SURROGATES_PER_HALF + (low - LOW_SURROGATES);
}

std::unexpected<Error> Scanner::refuse_at(size_t end, std::string_view message) const {
    if (source_ == Source::Buffered) return fail("{}", message);
    const std::string_view before = text_.substr(0, end);
    const size_t last_line_feed = before.rfind('\n');
    const size_t line_start = last_line_feed == std::string_view::npos ? 0 : last_line_feed + 1;
    const auto line = 1 + std::count(before.begin(), before.begin() + line_start, '\n');
    return fail("{} at line {} column {}", message, line, before.size() - line_start);
}

}  // namespace kov::json
