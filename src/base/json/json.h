#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/json/byte_list.h"
#include "base/json/record.h"
#include "base/result.h"

/// Whole JSON documents to and from anything that has a Codec: records (see KOV_JSON_RECORD), named enumerations,
/// unsigned integers, doubles, booleans, strings, bytes, ids, and optionals, vectors, pairs and tuples of these.
namespace kov::json {

/// Reads one value with nothing but white space around it. Any input is safe: it gives the whole value or the first
/// fault, as in "missing field `seal` at line 1 column 2".
template <class T>
Result<T> parse(Reader reader) {
    T value{};
    KOV_TRY(json::read(reader, value));
    KOV_TRY(reader.finish());
    return value;
}

template <class T>
Result<T> parse(std::string_view text, Source source = Source::Document) {
    return parse<T>(Reader(text, source));
}

template <class T>
Result<T> parse(ByteView bytes) {
    return parse<T>(Reader(text_of(bytes)));
}

/// The length of the text that writing `value` gives, found without building it.
template <class T>
size_t written_size(const T& value, Layout layout) {
    Writer counter(layout);
    json::write(counter, value);
    return counter.size();
}

template <class T>
size_t compact_size(const T& value) {
    return written_size(value, Layout::Compact);
}

template <class T>
void append_compact(std::string& out, const T& value) {
    Writer writer(out, Layout::Compact);
    json::write(writer, value);
}

/// Measures first, so the text is allocated once and leaves no partial copies of itself in freed memory.
template <class T>
std::string to_text(const T& value, Layout layout) {
    std::string text;
    text.reserve(written_size(value, layout) + BYTE_RUN_SLACK);
    Writer writer(text, layout);
    json::write(writer, value);
    return text;
}

template <class T>
std::string to_compact(const T& value) {
    return to_text(value, Layout::Compact);
}

template <class T>
std::string to_pretty(const T& value) {
    return to_text(value, Layout::Pretty);
}

/// For a document that travels inside another record as a byte string.
template <class T>
Bytes to_compact_bytes(const T& value) {
    return to_bytes(bytes_of(to_compact(value)));
}

}  // namespace kov::json
