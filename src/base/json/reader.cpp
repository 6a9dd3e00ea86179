#include "base/json/reader.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "base/json/byte_list.h"
#include "base/json/writer.h"

namespace kov::json {
namespace {

constexpr std::string_view EOF_IN_VALUE = "EOF while parsing a value";
constexpr std::string_view EOF_IN_LIST = "EOF while parsing a list";
constexpr std::string_view EOF_IN_OBJECT = "EOF while parsing an object";
constexpr std::string_view EXPECTED_VALUE = "expected value";
constexpr std::string_view TRAILING_COMMA = "trailing comma";
constexpr std::string_view TRAILING_CHARACTERS = "trailing characters";

std::string describe(const Number& number) {
    if (const auto* value = std::get_if<uint64_t>(&number)) return fmt::format("integer `{}`", *value);
    if (const auto* value = std::get_if<int64_t>(&number)) return fmt::format("integer `{}`", *value);
    return fmt::format("floating point `{}`", double_text(std::get<double>(number)));
}

std::string list_names(std::span<const std::string_view> names) {
    std::string list = names.size() > 2 ? "one of " : "";
    const std::string_view separator = names.size() > 2 ? ", " : " or ";
    for (size_t i = 0; i < names.size(); ++i) list += fmt::format("{}`{}`", i == 0 ? "" : separator, names[i]);
    return list;
}

}  // namespace

Result<Kind> Reader::peek() {
    const int next = scanner_.peek();
    if (next == '-' || (next >= '0' && next <= '9')) return Kind::Number;
    switch (next) {
        case 'n': return Kind::Null;
        case 't':
        case 'f': return Kind::Boolean;
        case '"': return Kind::String;
        case '[': return Kind::Array;
        case '{': return Kind::Object;
        case Scanner::END: return refuse(EOF_IN_VALUE);
        default: return scanner_.refuse_next(EXPECTED_VALUE);
    }
}

Result<void> Reader::require(Kind kind, std::string_view expected) {
    const Kind found = KOV_TRY(peek());
    if (found != kind) return refuse_type(expected);
    return {};
}

Result<bool> Reader::take_null() {
    if (scanner_.peek() != 'n') return false;
    KOV_TRY(scanner_.take_word("null"));
    return true;
}

Result<bool> Reader::read_bool() {
    KOV_TRY(require(Kind::Boolean, "a boolean"));
    const bool value = scanner_.peek() == 't';
    KOV_TRY(scanner_.take_word(value ? "true" : "false"));
    return value;
}

Result<Number> Reader::read_number(std::string_view expected) {
    KOV_TRY(require(Kind::Number, expected));
    return scanner_.take_number();
}

Result<uint64_t> Reader::read_unsigned(uint64_t max, std::string_view expected) {
    const Number number = KOV_TRY(read_number(expected));
    if (const auto* value = std::get_if<uint64_t>(&number); value && *value <= max) return *value;
    return refuse_number(number, expected);
}

Result<int64_t> Reader::read_signed() {
    constexpr uint64_t MAX = std::numeric_limits<int64_t>::max();
    const Number number = KOV_TRY(read_number("i64"));
    if (const auto* value = std::get_if<int64_t>(&number)) return *value;
    if (const auto* value = std::get_if<uint64_t>(&number); value && *value <= MAX) {
        return static_cast<int64_t>(*value);
    }
    return refuse_number(number, "i64");
}

Result<double> Reader::read_double() {
    const Number number = KOV_TRY(read_number("f64"));
    return std::visit([](auto value) { return static_cast<double>(value); }, number);
}

Result<std::string_view> Reader::read_string(std::string_view expected) {
    KOV_TRY(require(Kind::String, expected));
    return scanner_.take_string();
}

size_t Reader::take_byte_run(std::span<uint8_t> out) {
    const ByteRun run = decode_byte_run(scanner_.rest(), out);
    // The last comma stays, so that the run ends where any other element ends.
    if (run.count != 0) scanner_.advance(run.text_length - 1);
    return run.count;
}

/// Stops when `out` is full, with the array still open, or when the array has closed.
Result<size_t> Reader::read_byte_elements(std::span<uint8_t> out) {
    size_t count = 0;
    while (count < out.size()) {
        const bool more = KOV_TRY(next_element());
        if (!more) break;
        if (const size_t run = take_byte_run(out.subspan(count)); run != 0) {
            count += run;
            continue;
        }
        const uint64_t value = KOV_TRY(read_unsigned(std::numeric_limits<uint8_t>::max(), "u8"));
        out[count++] = static_cast<uint8_t>(value);
    }
    return count;
}

Result<size_t> Reader::begin_bytes() {
    KOV_TRY(begin_array());
    // A list that reads without a refusal has exactly as many numbers as the bound says.
    return scanner_.peek() == ']' ? 0 : byte_list_bound(scanner_.rest());
}

Result<void> Reader::read_begun_bytes(std::span<uint8_t> out) {
    KOV_TRY(read_byte_elements(out));
    return end_array(out.size());
}

Result<void> Reader::read_fixed_bytes(std::span<uint8_t> out) {
    const auto expected = [&] { return fmt::format("an array of length {}", out.size()); };
    if (scanner_.peek() != '[') return refuse_type(expected());
    KOV_TRY(begin_array());
    const size_t count = KOV_TRY(read_byte_elements(out));
    if (count < out.size()) return refuse_length(count, expected());
    return end_array(count);
}

Result<size_t> Reader::read_name(std::span<const std::string_view> names) {
    const std::string_view name = KOV_TRY(read_string("variant identifier"));
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return refuse(fmt::format("unknown variant `{}`, expected {}", name, list_names(names)));
    return static_cast<size_t>(found - names.begin());
}

Result<size_t> Reader::read_enum(std::span<const std::string_view> names) {
    const Kind kind = KOV_TRY(peek());
    if (kind == Kind::String) return read_name(names);
    if (scanner_.source() == Source::Buffered) return read_buffered_enum_object(names);
    if (kind == Kind::Object) return read_enum_object(names);
    return scanner_.refuse_next(EXPECTED_VALUE);
}

Result<size_t> Reader::read_enum_object(std::span<const std::string_view> names) {
    KOV_TRY(begin_object());
    const size_t index = KOV_TRY(read_name(names));
    KOV_TRY(take_colon());
    KOV_TRY(require(Kind::Null, "unit"));
    KOV_TRY(take_null());
    const int next = scanner_.peek();
    if (next != '}') return scanner_.refuse_next(next == Scanner::END ? EOF_IN_OBJECT : EXPECTED_VALUE);
    close();
    return index;
}

Result<size_t> Reader::read_buffered_enum_object(std::span<const std::string_view> names) {
    KOV_TRY(begin_object("string or map"));
    Reader member = *this;
    const size_t members = KOV_TRY(skip_members());
    if (members != 1) return refuse("invalid value: map, expected map with a single key");
    const size_t index = KOV_TRY(member.read_name(names));
    KOV_TRY(member.take_colon());
    if (Reader value = member; value.begin_object() && value.skip_members().value_or(1) == 0) return index;
    KOV_TRY(member.require(Kind::Null, "unit"));
    return index;
}

Result<void> Reader::open(Kind kind, std::string_view expected) {
    KOV_TRY(require(kind, expected));
    if (depth_ >= MAX_DEPTH) return scanner_.refuse_next("recursion limit exceeded");
    scanner_.advance(1);
    ++depth_;
    just_opened_ = true;
    return {};
}

void Reader::close() {
    scanner_.advance(1);
    --depth_;
    just_opened_ = false;
}

Result<void> Reader::begin_array(std::string_view expected) {
    return open(Kind::Array, expected);
}

Result<bool> Reader::next_element() {
    const int next = scanner_.peek();
    if (next == ']') {
        close();
        return false;
    }
    if (next == Scanner::END) return refuse(EOF_IN_LIST);
    if (std::exchange(just_opened_, false)) return true;
    if (next != ',') return scanner_.refuse_next("expected `,` or `]`");
    scanner_.advance(1);
    if (scanner_.peek() == ']') return scanner_.refuse_next(TRAILING_COMMA);
    return true;
}

Result<void> Reader::end_array(size_t count) {
    const bool more = KOV_TRY(next_element());
    if (!more) return {};
    if (scanner_.source() == Source::Document) {
        return scanner_.refuse_next(scanner_.peek() == Scanner::END ? EOF_IN_VALUE : TRAILING_CHARACTERS);
    }
    KOV_TRY(skip_value());
    const size_t further = KOV_TRY(skip_elements());
    return refuse_length(count + 1 + further, fmt::format("{} element{} in sequence", count, count == 1 ? "" : "s"));
}

Result<void> Reader::begin_object(std::string_view expected) {
    return open(Kind::Object, expected);
}

Result<std::optional<std::string_view>> Reader::next_key() {
    int next = scanner_.peek();
    if (next == '}') {
        close();
        return std::nullopt;
    }
    if (next == Scanner::END) return refuse(EOF_IN_OBJECT);
    if (!std::exchange(just_opened_, false)) {
        if (next != ',') return scanner_.refuse_next("expected `,` or `}`");
        scanner_.advance(1);
        next = scanner_.peek();
        if (next == '}') return scanner_.refuse_next(TRAILING_COMMA);
        if (next == Scanner::END) return refuse(EOF_IN_VALUE);
    }
    if (next != '"') return scanner_.refuse_next("key must be a string");
    return scanner_.take_string();
}

Result<void> Reader::take_colon() {
    const int next = scanner_.peek();
    if (next != ':') return scanner_.refuse_next(next == Scanner::END ? EOF_IN_OBJECT : "expected `:`");
    scanner_.advance(1);
    return {};
}

/// Skips the rest of an open array and counts what it skipped.
Result<size_t> Reader::skip_elements() {
    std::array<uint8_t, 512> discarded;
    for (size_t count = 0;;) {
        const bool more = KOV_TRY(next_element());
        if (!more) return count;
        const size_t run = take_byte_run(discarded);
        if (run == 0) KOV_TRY(skip_value());
        count += std::max<size_t>(run, 1);
    }
}

Result<size_t> Reader::skip_members() {
    for (size_t count = 0;; ++count) {
        const auto key = KOV_TRY(next_key());
        if (!key) return count;
        KOV_TRY(take_colon());
        KOV_TRY(skip_value());
    }
}

Result<std::string_view> Reader::skip_value() {
    const Kind kind = KOV_TRY(peek());
    const std::string_view from = scanner_.rest();
    switch (kind) {
        case Kind::Null: KOV_TRY(take_null()); break;
        case Kind::Boolean: KOV_TRY(read_bool()); break;
        case Kind::Number: KOV_TRY(scanner_.take_number()); break;
        case Kind::String: KOV_TRY(scanner_.take_string()); break;
        case Kind::Array:
            KOV_TRY(begin_array());
            KOV_TRY(skip_elements());
            break;
        case Kind::Object:
            KOV_TRY(begin_object());
            KOV_TRY(skip_members());
            break;
    }
    return from.substr(0, from.size() - scanner_.rest().size());
}

Result<void> Reader::finish() {
    if (scanner_.peek() != Scanner::END) return scanner_.refuse_next(TRAILING_CHARACTERS);
    return {};
}

/// Takes a scalar, since the description quotes it; an array or object is named without being entered.
Result<std::string> Reader::describe_next() {
    const Kind kind = KOV_TRY(peek());
    if (kind == Kind::Array) return "sequence";
    if (kind == Kind::Object) return "map";
    if (kind == Kind::Number) {
        const Number number = KOV_TRY(scanner_.take_number());
        return describe(number);
    }
    if (kind == Kind::String) {
        const std::string_view text = KOV_TRY(scanner_.take_string());
        std::string description = "string ";
        Writer(description, Layout::Compact).write_string(text);
        return description;
    }
    const std::string_view word = KOV_TRY(skip_value());
    return kind == Kind::Null ? std::string(word) : fmt::format("boolean `{}`", word);
}

std::unexpected<Error> Reader::refuse_type(std::string_view expected) {
    const Result<std::string> found = describe_next();
    if (!found) return std::unexpected(found.error());
    return refuse(fmt::format("invalid type: {}, expected {}", *found, expected));
}

std::unexpected<Error> Reader::refuse_number(const Number& number, std::string_view expected) const {
    const std::string_view fault = std::holds_alternative<double>(number) ? "type" : "value";
    return refuse(fmt::format("invalid {}: {}, expected {}", fault, describe(number), expected));
}

std::unexpected<Error> Reader::refuse_length(size_t length, std::string_view expected) const {
    return refuse(fmt::format("invalid length {}, expected {}", length, expected));
}

}  // namespace kov::json
