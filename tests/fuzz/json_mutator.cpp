#include "fuzz/json_mutator.h"

#include <random>
#include <vector>

#include "base/json/json.h"
#include "base/text.h"

namespace kov::fuzz {
namespace {

/// A value, and where it starts when its key is counted in.
struct Span {
    size_t key;
    size_t begin;
    size_t end;
};

/// A list of bytes counts as one value, or its elements would outnumber all else.
std::vector<Span> find_values(std::string_view text) {
    constexpr size_t NONE = std::string_view::npos;
    std::vector<Span> values;
    std::vector<Span> open;
    size_t key = NONE;
    for (size_t at = 0, end = 0; at < text.size(); at = end) {
        const char first = text[at];
        const auto found = [&] { return Span{std::min(std::exchange(key, NONE), at), at, end}; };
        const auto past = [&](size_t place) { return std::min(place, text.size() - 1) + 1; };
        end = at + 1;
        if (first == '"') {
            end = past(text.find('"', at + 1));
            if (text.substr(end).starts_with(':')) {
                key = at;
            } else {
                values.push_back(found());
            }
        } else if (first == '[' || first == '{') {
            end = past(text.find_first_not_of("0123456789,", at + 1));
            const bool is_byte_list = first == '[' && text[end - 1] == ']';
            if (!is_byte_list) end = at + 1;
            (is_byte_list ? values : open).push_back(found());
        } else if ((first == ']' || first == '}') && !open.empty()) {
            values.push_back({open.back().key, open.back().begin, end});
            open.pop_back();
        } else if (std::isalnum(static_cast<unsigned char>(first))) {
            end = std::min(text.find_first_of(",]}\n", at), text.size());
            values.push_back(found());
        }
    }
    return values;
}

Bytes mutated(Bytes bytes, size_t max_size) {
    const size_t size = bytes.size();
    bytes.resize(max_size);
    bytes.resize(LLVMFuzzerMutate(bytes.data(), size, max_size));
    return bytes;
}

uint64_t mutated_number(uint64_t number, std::mt19937_64& random) {
    switch (random() % 6) {
        case 0: return number + random() % 5 - 2;
        case 1: return number + (random() % 21 - 10) * 60;
        case 2: return number ^ uint64_t { 1 } << random() % 8;
        case 3: return (UINT64_MAX >> random() % 8 * 8) + random() % 3 - 1;
        case 4: return random() >> random() % 64;
    }
    Bytes bytes = mutated(to_bytes(le_bytes(number)), sizeof number);
    bytes.resize(sizeof number);
    return load_le<uint64_t>(bytes);
}

/// Another value of the same kind.
std::string mutated_value(std::string_view value, std::mt19937_64& random) {
    constexpr size_t GROWTH = 64;
    if (value == "true" || value == "false") return value == "true" ? "false" : "true";
    if (const auto number = parse_unsigned<uint64_t>(value)) return std::to_string(mutated_number(*number, random));
    if (const auto bytes = json::parse<Bytes>(value)) {
        if (random() % 8 == 0) return json::to_compact(Bytes(bytes->size(), random() % 2 == 0 ? 0 : 255));
        const bool keeps_length = !bytes->empty() && random() % 4 != 0;
        Bytes changed = mutated(*bytes, bytes->size() + (keeps_length ? 0 : GROWTH));
        if (keeps_length) changed.resize(bytes->size());
        return json::to_compact(changed);
    }
    if (value.size() < 2) return {};
    const Bytes inner = mutated(to_bytes(bytes_of(value.substr(1, value.size() - 2))), value.size() + GROWTH);
    return value.front() + std::string(text_of(inner)) + value.back();
}

}  // namespace

bool mutate_json(std::string& text, unsigned seed) {
    constexpr std::string_view LITERALS[] = {"null", "[]", "{}", "\"\"", "0", "-1", "1e999", "[[]]", "\"\\ud800\""};
    const std::vector<Span> values = find_values(text);
    if (values.empty()) return false;
    std::mt19937_64 random(seed);
    const auto [key, begin, end] = values[random() % values.size()];
    const std::string value = text.substr(begin, end - begin);
    const auto replace = [&](std::string_view with) { text.replace(begin, value.size(), with); };

    // A value that starts as this one does is likely to be of its type.
    Span other = values[random() % values.size()];
    for (int tries = 0; tries < 8 && text[other.begin] != value.front(); ++tries) {
        other = values[random() % values.size()];
    }

    const bool is_nested = value.starts_with('{') || value.starts_with("[{") || value.starts_with("[[");
    switch (random() % (is_nested ? 5 : 12)) {
        case 0: replace(LITERALS[random() % std::size(LITERALS)]); break;
        case 1: replace(text.substr(other.begin, other.end - other.begin)); break;
        case 2: text.insert(end, "," + text.substr(key, end - key)); break;
        case 3: text.insert(end, "," + text.substr(other.key, other.end - other.key)); break;
        case 4: {
            const size_t from = key > 0 && text[key - 1] == ',' ? key - 1 : key;
            text.erase(from, end - from + (from == key && text[end] == ','));
            break;
        }
        default: replace(mutated_value(value, random));
    }
    return true;
}

}  // namespace kov::fuzz
