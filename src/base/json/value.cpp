#include "base/json/value.h"

#include <utility>

#include "base/panic.h"

namespace kov::json {
namespace {

template <class T>
Result<void> read_as(Reader& reader, Value& out) {
    T content{};
    KOV_TRY(json::read(reader, content));
    out = std::move(content);
    return {};
}

struct ContentWriter {
    Writer& writer;

    void operator()(std::monostate) const { writer.write_null(); }
    void operator()(const Number& number) const { std::visit(*this, number); }
    void operator()(const auto& content) const { json::write(writer, content); }
};

}  // namespace

Value::Value() = default;
Value::Value(Number number) : content_(number) {}
Value::Value(std::string text) : content_(std::in_place_type<std::string>, std::move(text)) {}
Value::Value(Array elements) : content_(std::in_place_type<Array>, std::move(elements)) {}
Value::Value(Object members) : content_(std::in_place_type<Object>, std::move(members)) {}
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

bool Value::operator==(const Value&) const = default;

std::optional<uint64_t> Value::as_unsigned() const {
    if (const auto* number = std::get_if<uint64_t>(std::get_if<Number>(&content_))) return *number;
    return std::nullopt;
}

const Value& Value::get(std::string_view key) const {
    static const Value null;
    const Object* members = as_object();
    if (!members) return null;
    const auto member = members->find(key);
    return member == members->end() ? null : member->second;
}

Result<void> Codec<Value>::read(Reader& reader, Value& out) {
    const Kind kind = KOV_TRY(reader.peek());
    switch (kind) {
        case Kind::Boolean: return read_as<bool>(reader, out);
        case Kind::Number: return store(reader.read_number("a number"), out);
        case Kind::String: return read_as<std::string>(reader, out);
        case Kind::Array: return read_as<Array>(reader, out);
        case Kind::Object: return read_as<Object>(reader, out);
        case Kind::Null: break;
    }
    KOV_TRY(reader.take_null());
    out = nullptr;
    return {};
}

void Codec<Value>::write(Writer& writer, const Value& value) {
    std::visit(ContentWriter{writer}, value.content_);
}

Result<void> Codec<Object>::read(Reader& reader, Object& out) {
    out.clear();
    KOV_TRY(reader.begin_object());
    while (true) {
        const auto key = KOV_TRY(reader.next_key());
        if (!key) return {};
        Value& member = out[std::string(*key)];
        KOV_TRY(reader.take_colon());
        KOV_TRY(json::read(reader, member));
    }
}

void Codec<Object>::write(Writer& writer, const Object& members) {
    writer.begin_object();
    for (const auto& [key, value] : members) {
        writer.key(key);
        json::write(writer, value);
    }
    writer.end_object();
}

Value value_of_own_text(std::string_view text) {
    Result<Value> value = parse<Value>(text);
    if (!value) panic("a codec wrote malformed JSON");
    return std::move(*value);
}

}  // namespace kov::json
