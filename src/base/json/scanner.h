#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"

namespace kov::json {

/// A number token: a non-negative integer, a negative one, or anything else (fraction, exponent, -0, over 64 bits).
using Number = std::variant<uint64_t, int64_t, double>;

/// Where a reader's text comes from. Both kinds follow the same schemas.
enum class Source : uint8_t {
    /// Unchecked text. Refusals end with " at line {} column {}".
    Document,
    /// A value whose syntax was checked when an enclosing reader set it aside. Refusals carry no position, and
    /// over-long arrays and misshapen enumerations are refused in other words.
    Buffered,
};

/// The tokens of JSON text (RFC 8259), and refusals that name a place in it. The text must outlive the scanner.
class Scanner {
public:
    static constexpr int END = -1;

    Scanner(std::string_view text, Source source) : text_(text), source_(source) {}

    Source source() const { return source_; }
    std::string_view rest() const { return text_.substr(offset_); }
    void advance(size_t length) { offset_ += length; }

    /// Takes white space and returns the next byte without taking it, or END.
    int peek() {
        while (current() == ' ' || current() == '\n' || current() == '\t' || current() == '\r') ++offset_;
        return current();
    }

    /// These three start at the byte that peek() has just returned.
    Result<void> take_word(std::string_view word);
    Result<Number> take_number();
    /// Gives valid UTF-8 with the escapes resolved. The view lasts until the next string is taken.
    Result<std::string_view> take_string();

    /// A refusal placed at the last byte taken.
    std::unexpected<Error> refuse(std::string_view message) const { return refuse_at(offset_, message); }
    /// A refusal placed at the next byte.
    std::unexpected<Error> refuse_next(std::string_view message) const { return refuse_at(offset_ + 1, message); }

private:
    int current() const { return offset_ < text_.size() ? static_cast<unsigned char>(text_[offset_]) : END; }
    bool take_if(char wanted);
    std::string_view take_digits();
    Result<std::string_view> take_required_digits();
    Result<int64_t> take_exponent();
    Result<void> take_escape();
    Result<uint32_t> take_code_unit();
    Result<uint32_t> take_code_point();
    std::unexpected<Error> refuse_at(size_t end, std::string_view message) const;

    std::string_view text_;
    size_t offset_ = 0;
    Source source_;
    std::string unescaped_;
};

}  // namespace kov::json
