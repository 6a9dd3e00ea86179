#include "base/json/record.h"

#include <fmt/core.h>

#include <algorithm>
#include <bitset>

namespace kov::json {
namespace {

Result<void> read_record_members(Reader& reader, std::span<const Field> fields, void* record) {
    std::bitset<MAX_FIELDS> seen;
    while (true) {
        const auto key = KOV_TRY(reader.next_key());
        if (!key) break;
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.key == *key; });
        if (field == fields.end()) {
            KOV_TRY(reader.take_colon());
            KOV_TRY(reader.skip_value());
            continue;
        }
        const auto index = static_cast<size_t>(field - fields.begin());
        if (seen[index]) return reader.refuse(fmt::format("duplicate field `{}`", field->key));
        seen[index] = true;
        KOV_TRY(reader.take_colon());
        KOV_TRY(field->read(reader, record));
    }
    for (size_t index = 0; index < fields.size(); ++index) {
        if (!seen[index] && fields[index].presence == Presence::Required) {
            return reader.refuse(fmt::format("missing field `{}`", fields[index].key));
        }
    }
    return {};
}

/// An array form has closed after `given` values.
Result<void> check_rest_has_defaults(const Reader& reader, const Schema& schema, size_t given) {
    const size_t count = schema.fields.size();
    for (size_t index = given; index < count; ++index) {
        if (schema.fields[index].presence == Presence::Defaulted) continue;
        return reader.refuse_length(
            index, fmt::format("{} with {} element{}", schema.description, count, count == 1 ? "" : "s"));
    }
    return {};
}

}  // namespace

Result<void> read_record_elements(Reader& reader, const Schema& schema, void* record) {
    for (size_t index = 0; index < schema.fields.size(); ++index) {
        const bool more = KOV_TRY(reader.next_element());
        if (!more) return check_rest_has_defaults(reader, schema, index);
        KOV_TRY(schema.fields[index].read(reader, record));
    }
    return reader.end_array(schema.fields.size());
}

Result<void> read_record(Reader& reader, const Schema& schema, void* record) {
    const Kind kind = KOV_TRY(reader.peek());
    if (kind == Kind::Array) {
        KOV_TRY(reader.begin_array());
        return read_record_elements(reader, schema, record);
    }
    KOV_TRY(reader.begin_object(schema.description));
    return read_record_members(reader, schema.fields, record);
}

void write_record_members(Writer& writer, const Schema& schema, const void* record) {
    for (const Field& field : schema.fields) {
        if (field.is_omitted && field.is_omitted(record)) continue;
        writer.key(field.key);
        field.write(writer, record);
    }
}

void write_record(Writer& writer, const Schema& schema, const void* record) {
    writer.begin_object();
    write_record_members(writer, schema, record);
    writer.end_object();
}

}  // namespace kov::json
