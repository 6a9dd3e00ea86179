#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "base/json/scanner.h"
#include "base/result.h"

namespace kov::json {

/// Arrays and objects may be open this deep, also inside values that are skipped.
inline constexpr size_t MAX_DEPTH = 127;

enum class Kind : uint8_t { Null, Boolean, Number, String, Array, Object };

/// Reads JSON values straight from text, in one pass and without building a tree.
///
/// Only codecs use it directly; everything else calls json::parse(). Wherever a function takes `expected`, that is
/// how a refusal names the value that was due, as in "invalid type: null, expected a sequence". After a refusal the
/// reader is of no further use. A copy of a reader is a bookmark.
class Reader {
public:
    explicit Reader(std::string_view text, Source source = Source::Document) : scanner_(text, source) {}

    /// The text not yet read.
    std::string_view rest() const { return scanner_.rest(); }

    /// The kind of the next value, which stays unread.
    Result<Kind> peek();

    /// Takes a null if one is next, and tells whether it did.
    Result<bool> take_null();
    Result<bool> read_bool();
    Result<Number> read_number(std::string_view expected);
    Result<uint64_t> read_unsigned(uint64_t max, std::string_view expected);
    Result<int64_t> read_signed();
    Result<double> read_double();
    /// The view lasts until the next string or key is read.
    Result<std::string_view> read_string(std::string_view expected = "a string");

    /// Opens a list of numbers 0 to 255 and gives its length; read_begun_bytes() then fills a buffer of that length.
    Result<size_t> begin_bytes();
    Result<void> read_begun_bytes(std::span<uint8_t> out);
    /// A list of exactly `out.size()` such numbers.
    Result<void> read_fixed_bytes(std::span<uint8_t> out);

    /// A string that must be one of `names`; gives its index.
    Result<size_t> read_name(std::span<const std::string_view> names);
    /// An enumeration: such a string, or an object with that one key and a null.
    Result<size_t> read_enum(std::span<const std::string_view> names);

    Result<void> begin_array(std::string_view expected = "a sequence");
    /// True when an element follows, which the caller must then read or skip; false once the array is closed.
    Result<bool> next_element();
    /// Closes an array that may hold no more than the `count` elements read so far.
    Result<void> end_array(size_t count);

    Result<void> begin_object(std::string_view expected = "a map");
    /// The next key, or none once the object is closed. Call take_colon() next, then read or skip the value.
    Result<std::optional<std::string_view>> next_key();
    Result<void> take_colon();

    /// Checks the syntax of the next value and gives its text, which a reader of Source::Buffered can take later.
    Result<std::string_view> skip_value();

    /// Refuses anything but white space.
    Result<void> finish();

    /// A refusal placed at the last byte taken.
    std::unexpected<Error> refuse(std::string_view message) const { return scanner_.refuse(message); }
    /// "invalid type: ...", describing the next value.
    std::unexpected<Error> refuse_type(std::string_view expected);
    /// "invalid length ...".
    std::unexpected<Error> refuse_length(size_t length, std::string_view expected) const;

private:
    Result<void> require(Kind kind, std::string_view expected);
    Result<void> open(Kind kind, std::string_view expected);
    void close();
    Result<std::string> describe_next();
    std::unexpected<Error> refuse_number(const Number& number, std::string_view expected) const;
    size_t take_byte_run(std::span<uint8_t> out);
    Result<size_t> read_byte_elements(std::span<uint8_t> out);
    Result<size_t> skip_elements();
    Result<size_t> skip_members();
    Result<size_t> read_enum_object(std::span<const std::string_view> names);
    Result<size_t> read_buffered_enum_object(std::span<const std::string_view> names);

    Scanner scanner_;
    size_t depth_ = 0;
    /// No comma is due. One flag serves all levels: a nested value that has closed was an element of its parent.
    bool just_opened_ = false;
};

}  // namespace kov::json
