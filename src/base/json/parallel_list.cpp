#include "base/json/parallel_list.h"

#include <emmintrin.h>

#include <bit>

namespace kov::json {
namespace {

/// The offset of the first quote, bracket or brace at or after `at`, or the end of the text.
size_t next_delimiter(std::string_view text, size_t at) {
    const auto equal = [](__m128i characters, char wanted) {
        return _mm_cmpeq_epi8(characters, _mm_set1_epi8(wanted));
    };
    for (; at + sizeof(__m128i) <= text.size(); at += sizeof(__m128i)) {
        const __m128i characters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        // A bracket differs from the matching brace in this one bit.
        const __m128i braces = _mm_or_si128(characters, _mm_set1_epi8('{' ^ '['));
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(equal(braces, '{'), equal(braces, '}')), equal(characters, '"')));
        if (found != 0) return at + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(found)));
    }
    return std::min(text.find_first_of("\"[]{}", at), text.size());
}

size_t closing_quote(std::string_view text, size_t at) {
    while (at < text.size() && text[at] != '"') at += text[at] == '\\' ? 2 : 1;
    return at;
}

/// The length of the object or array that `text` starts with, if it closes.
std::optional<size_t> bracketed_length(std::string_view text) {
    size_t depth = 0;
    for (size_t at = 0; at < text.size(); at = next_delimiter(text, at + 1)) {
        if (text[at] == '"') {
            at = closing_quote(text, at + 1);
        } else if (text[at] == '[' || text[at] == '{') {
            ++depth;
        } else if (--depth == 0) {
            return at + 1;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string_view>> split_list(std::string_view text) {
    Scanner scanner(text, Source::Document);
    std::vector<std::string_view> pieces;
    for (int before = '['; scanner.peek() == before; before = ',') {
        scanner.advance(1);
        if (scanner.peek() != '{' && scanner.peek() != '[') return std::nullopt;
        const auto length = bracketed_length(scanner.rest());
        if (!length) return std::nullopt;
        pieces.push_back(scanner.rest().substr(0, *length));
        scanner.advance(*length);
    }
    if (pieces.empty() || scanner.peek() != ']') return std::nullopt;
    scanner.advance(1);
    if (scanner.peek() != Scanner::END) return std::nullopt;
    return pieces;
}

}  // namespace kov::json
