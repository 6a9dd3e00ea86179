#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/json.h"

namespace kov::json {

class Value;
using Array = std::vector<Value>;
/// Keeps, and so prints, its keys in ascending byte order. When read, the last of two equal keys holds.
using Object = std::map<std::string, Value, std::less<>>;

/// A JSON value of no fixed shape, for the reports that commands print:
///
///     json::Object report{{"ok", true}, {"height", height}, {"mode", mode}, {"names", names}};
///     report["economy"] = json::to_value(economy);
///     print_line(json::to_compact(report));
///
/// Files and messages are records instead: those keep their own key order and are read without a tree.
class Value {
public:
    /// Null.
    Value();
    Value(std::nullptr_t) : Value() {}
    template <std::same_as<bool> T>
    Value(T flag) : Value() {
        content_ = flag;
    }
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T number)
        : Value(number >= T{} ? Number(static_cast<uint64_t>(number)) : Number(static_cast<int64_t>(number))) {}
    Value(double number) : Value(Number(number)) {}
    explicit Value(Number number);
    Value(std::string text);
    Value(std::string_view text) : Value(std::string(text)) {}
    Value(const char* text) : Value(std::string(text)) {}
    Value(Array elements);
    Value(Object members);
    template <NamedEnum E>
    Value(E value) : Value(name_of(value)) {}
    /// Null when absent.
    template <std::convertible_to<Value> T>
    Value(const std::optional<T>& value) : Value(value ? Value(*value) : Value()) {}
    template <class T>
        requires(!std::same_as<T, Value> && std::convertible_to<T, Value>)
    Value(const std::vector<T>& elements) : Value(Array(elements.begin(), elements.end())) {}

    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    bool operator==(const Value&) const;

    /// Each gives nothing when the value is of another kind.
    bool is_null() const { return std::holds_alternative<std::monostate>(content_); }
    std::optional<uint64_t> as_unsigned() const;
    const std::string* as_string() const { return std::get_if<std::string>(&content_); }
    const Array* as_array() const { return std::get_if<Array>(&content_); }
    const Object* as_object() const { return std::get_if<Object>(&content_); }

    /// The member under `key`; null when there is none or this is no object.
    const Value& get(std::string_view key) const;

private:
    friend struct Codec<Value>;

    std::variant<std::monostate, bool, Number, std::string, Array, Object> content_;
};

template <>
struct Codec<Value> {
    static Result<void> read(Reader& reader, Value& out);
    static void write(Writer& writer, const Value& value);
};

template <>
struct Codec<Object> {
    static Result<void> read(Reader& reader, Object& out);
    static void write(Writer& writer, const Object& members);
};

/// Reads back text that a Writer has made.
Value value_of_own_text(std::string_view text);

/// A record, or anything else with a codec, as part of a report: its keys are then sorted like the report's.
template <class T>
Value to_value(const T& value) {
    return value_of_own_text(to_compact(value));
}

}  // namespace kov::json
