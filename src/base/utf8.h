#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov {

struct CodePoint {
    char32_t value;
    size_t length;  ///< Its bytes in UTF-8.
};

/// The character at the start of the text. Nothing for an empty text, or a cut, overlong or surrogate form.
std::optional<CodePoint> first_code_point(std::string_view text);

/// The value must be a Unicode scalar value.
void append_utf8(std::string& text, char32_t value);

bool is_utf8(std::string_view text);

/// The text with U+FFFD in place of each ill-formed sequence.
std::string to_utf8_lossy(std::string_view text);

/// The number of characters in well-formed text.
size_t count_code_points(std::string_view text);

/// Unicode's White_Space property.
bool is_white_space(char32_t value);

/// Unicode's control characters: C0, DEL and C1.
bool is_control(char32_t value);

/// Well-formed, and without a control character: so one line, with no tab.
bool is_plain_text(std::string_view text);

/// Without the Unicode white space at either end.
std::string_view trim(std::string_view text);

/// The runs between Unicode white space.
std::vector<std::string_view> split_words(std::string_view text);

/// Text from a stranger made safe for a terminal: U+FFFD in place of control characters and ill-formed bytes.
std::string printable(std::string_view text);

}  // namespace kov
