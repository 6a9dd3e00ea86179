#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace kov::json {

enum class Layout : uint8_t {
    Compact,  ///< No white space at all.
    Pretty,   ///< One member or element a line, two spaces a level, no line feed at the end.
};

/// Appends JSON text to a string, or only measures it. It places commas and indentation; the caller balances
/// begin and end and gives each key one value. Only codecs use it directly.
class Writer {
public:
    Writer(std::string& out, Layout layout) : out_(&out), layout_(layout) {}
    /// A writer that stores nothing and only counts.
    explicit Writer(Layout layout) : layout_(layout) {}

    /// The number of characters written so far.
    size_t size() const { return size_; }

    void write_null();
    void write_bool(bool value);
    void write_unsigned(uint64_t value);
    void write_signed(int64_t value);
    /// JSON has no infinity and no NaN: they are written as null.
    void write_double(double value);
    /// Bytes that are not UTF-8 become U+FFFD, so that whatever is written can be read again.
    void write_string(std::string_view text);
    /// A list of decimal numbers.
    void write_bytes(ByteView bytes);

    void begin_array() { open("["); }
    void end_array() { close("]"); }
    void begin_object() { open("{"); }
    void key(std::string_view name);
    void end_object() { close("}"); }

private:
    enum class After : uint8_t { Key, Opening, Value };

    void put(std::string_view text);
    void put_escape(char character);
    void put_value(std::string_view text);
    void break_line();
    void open(std::string_view bracket);
    void close(std::string_view bracket);

    std::string* out_ = nullptr;
    Layout layout_;
    size_t size_ = 0;
    size_t depth_ = 0;
    After after_ = After::Key;
};

/// The shortest decimal text that reads back as the finite `value` and never as an integer: 0.25, 100.0, 1e21.
std::string double_text(double value);

}  // namespace kov::json
