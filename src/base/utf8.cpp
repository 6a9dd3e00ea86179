#include "base/utf8.h"

#include <algorithm>

namespace kov {
namespace {

constexpr char32_t REPLACEMENT = 0xfffd;

struct Sequence {
    std::optional<char32_t> value;
    size_t length;  ///< When ill-formed: the longest prefix that could have begun a character, at least 1.
};

bool is_continuation(char byte) {
    return (static_cast<uint8_t>(byte) & 0xc0) == 0x80;
}

/// Follows table 3-7 of the Unicode standard. The text must not be empty.
Sequence first_sequence(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead < 0x80) return {lead, 1};
    if (lead < 0xc2 || lead > 0xf4) return {std::nullopt, 1};

    const size_t length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    uint8_t low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    uint8_t high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    char32_t value = lead & (0x7fu >> length);
    for (size_t i = 1; i < length; ++i, low = 0x80, high = 0xbf) {
        const uint8_t byte = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
        if (byte < low || byte > high) return {std::nullopt, i};
        value = value << 6 | (byte & 0x3f);
    }
    return {value, length};
}

template <class Visit>
void for_each_sequence(std::string_view text, Visit visit) {
    for (size_t offset = 0; offset < text.size();) {
        const Sequence sequence = first_sequence(text.substr(offset));
        visit(sequence, offset);
        offset += sequence.length;
    }
}

/// Without an early return, so that it runs in vectors: the long texts are hex and JSON.
bool is_ascii(std::string_view text) {
    uint8_t bits = 0;
    for (const char byte : text) bits |= static_cast<uint8_t>(byte);
    return bits < 0x80;
}

bool is_blank(const Sequence& sequence) {
    return sequence.value && is_white_space(*sequence.value);
}

}  // namespace

std::optional<CodePoint> first_code_point(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const Sequence sequence = first_sequence(text);
    if (!sequence.value) return std::nullopt;
    return CodePoint{*sequence.value, sequence.length};
}

void append_utf8(std::string& text, char32_t value) {
    if (value < 0x80) {
        text += static_cast<char>(value);
        return;
    }
    const int tail = value < 0x800 ? 1 : value < 0x10000 ? 2 : 3;
    text += static_cast<char>(0xff80u >> tail | value >> 6 * tail);
    for (int i = tail - 1; i >= 0; --i) text += static_cast<char>(0x80 | (value >> 6 * i & 0x3f));
}

bool is_utf8(std::string_view text) {
    if (is_ascii(text)) return true;
    while (const auto character = first_code_point(text)) text.remove_prefix(character->length);
    return text.empty();
}

std::string to_utf8_lossy(std::string_view text) {
    std::string out;
    for_each_sequence(text, [&](const Sequence& next, size_t) { append_utf8(out, next.value.value_or(REPLACEMENT)); });
    return out;
}

size_t count_code_points(std::string_view text) {
    return text.size() - static_cast<size_t>(std::ranges::count_if(text, is_continuation));
}

bool is_white_space(char32_t value) {
    return (value >= 0x09 && value <= 0x0d) || value == 0x20 || value == 0x85 || value == 0xa0 || value == 0x1680 ||
           (value >= 0x2000 && value <= 0x200a) || value == 0x2028 || value == 0x2029 || value == 0x202f ||
           value == 0x205f || value == 0x3000;
}

bool is_control(char32_t value) {
    return value < 0x20 || (value >= 0x7f && value <= 0x9f);
}

bool is_plain_text(std::string_view text) {
    while (!text.empty()) {
        const auto character = first_code_point(text);
        if (!character || is_control(character->value)) return false;
        text.remove_prefix(character->length);
    }
    return true;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(first_sequence(text))) text.remove_prefix(first_sequence(text).length);
    while (!text.empty()) {
        size_t start = text.size() - 1;
        while (start > 0 && is_continuation(text[start])) --start;
        const Sequence last = first_sequence(text.substr(start));
        if (!is_blank(last) || start + last.length != text.size()) break;
        text.remove_suffix(last.length);
    }
    return text;
}

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t begin = 0;
    for_each_sequence(text, [&](const Sequence& next, size_t offset) {
        if (!is_blank(next)) return;
        if (offset > begin) words.push_back(text.substr(begin, offset - begin));
        begin = offset + next.length;
    });
    if (begin < text.size()) words.push_back(text.substr(begin));
    return words;
}

std::string printable(std::string_view text) {
    std::string out;
    for_each_sequence(text, [&](const Sequence& next, size_t) {
        append_utf8(out, next.value && !is_control(*next.value) ? *next.value : REPLACEMENT);
    });
    return out;
}

}  // namespace kov
