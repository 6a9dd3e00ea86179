#include "base/json/writer.h"

#include <fmt/core.h>

#include <array>
#include <charconv>
#include <cmath>

#include "base/json/byte_list.h"
#include "base/utf8.h"

namespace kov::json {
namespace {

/// Numbers of this size are written out in full, all others with an exponent.
constexpr double SMALLEST_PLAIN = 1e-5;
constexpr double LARGEST_PLAIN = 1e16;

using Digits = std::array<char, 40>;

template <class... Arguments>
std::string_view spell(Digits& digits, Arguments... arguments) {
    return {digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), arguments...).ptr};
}

bool needs_escape(char character) {
    return character == '"' || character == '\\' || static_cast<unsigned char>(character) < ' ';
}

}  // namespace

std::string double_text(double value) {
    Digits digits;
    const double size = std::fabs(value);
    if (size == 0 || (size >= SMALLEST_PLAIN && size < LARGEST_PLAIN)) {
        const std::string text(spell(digits, value, std::chars_format::fixed));
        return text.contains('.') ? text : text + ".0";
    }
    const std::string_view text = spell(digits, value, std::chars_format::scientific);
    const size_t sign = text.find('e') + 1;
    const std::string_view exponent = text.substr(text.find_first_not_of('0', sign + 1));
    return fmt::format("{}{}{}", text.substr(0, sign), text[sign] == '-' ? "-" : "", exponent);
}

void Writer::put(std::string_view text) {
    size_ += text.size();
    if (out_) out_->append(text);
}

void Writer::break_line() {
    if (layout_ == Layout::Compact) return;
    put("\n");
    for (size_t level = 0; level < depth_; ++level) put("  ");
}

void Writer::put_value(std::string_view text) {
    if (after_ == After::Value) put(",");
    if (after_ != After::Key) break_line();
    put(text);
    after_ = After::Value;
}

void Writer::open(std::string_view bracket) {
    put_value(bracket);
    ++depth_;
    after_ = After::Opening;
}

void Writer::close(std::string_view bracket) {
    --depth_;
    if (after_ != After::Opening) break_line();
    put(bracket);
    after_ = After::Value;
}

void Writer::key(std::string_view name) {
    write_string(name);
    put(layout_ == Layout::Pretty ? ": " : ":");
    after_ = After::Key;
}

void Writer::write_null() {
    put_value("null");
}

void Writer::write_bool(bool value) {
    put_value(value ? "true" : "false");
}

void Writer::write_unsigned(uint64_t value) {
    Digits digits;
    put_value(spell(digits, value));
}

void Writer::write_signed(int64_t value) {
    Digits digits;
    put_value(spell(digits, value));
}

void Writer::write_double(double value) {
    put_value(std::isfinite(value) ? double_text(value) : "null");
}

void Writer::put_escape(char character) {
    switch (character) {
        case '"': return put("\\\"");
        case '\\': return put("\\\\");
        case '\b': return put("\\b");
        case '\t': return put("\\t");
        case '\n': return put("\\n");
        case '\f': return put("\\f");
        case '\r': return put("\\r");
        default: return put(fmt::format("\\u{:04x}", static_cast<int>(character)));
    }
}

void Writer::write_string(std::string_view text) {
    if (!is_utf8(text)) return write_string(to_utf8_lossy(text));
    put_value("\"");
    size_t plain = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (!needs_escape(text[at])) continue;
        put(text.substr(plain, at - plain));
        put_escape(text[at]);
        plain = at + 1;
    }
    put(text.substr(plain));
    put("\"");
}

void Writer::write_bytes(ByteView bytes) {
    begin_array();
    if (layout_ == Layout::Pretty) {
        for (const uint8_t byte : bytes) write_unsigned(byte);
    } else if (!bytes.empty()) {
        const size_t length = byte_run_length(bytes) - 1;
        size_ += length;
        if (out_) {
            const size_t start = out_->size();
            out_->resize_and_overwrite(start + length + 1 + BYTE_RUN_SLACK, [&](char* text, size_t) {
                encode_byte_run(bytes, text + start);
                return start + length;
            });
        }
    }
    end_array();
}

}  // namespace kov::json
