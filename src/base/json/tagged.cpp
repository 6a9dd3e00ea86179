#include "base/json/tagged.h"

#include <fmt/core.h>

#include <optional>
#include <vector>

namespace kov::json {
namespace {

using Names = std::span<const std::string_view>;
using Alternative = std::optional<size_t>;

std::string_view record_name(const Schema& schema) {
    return schema.description.substr(schema.description.find(' ') + 1);
}

Result<Alternative> scan_elements(Reader& reader, Names names) {
    KOV_TRY(reader.begin_array());
    for (Alternative found;;) {
        const bool more = KOV_TRY(reader.next_element());
        if (!more) return found;
        if (found) {
            KOV_TRY(reader.skip_value());
        } else {
            found = KOV_TRY(reader.read_name(names));
        }
    }
}

Result<Alternative> scan_members(Reader& reader, const TaggedUnion& form, Names names) {
    KOV_TRY(reader.begin_object(fmt::format("internally tagged enum {}", form.name)));
    for (Alternative found;;) {
        const auto key = KOV_TRY(reader.next_key());
        if (!key) return found;
        const bool is_tag = *key == form.tag_key;
        if (is_tag && found) return reader.refuse(fmt::format("duplicate field `{}`", form.tag_key));
        KOV_TRY(reader.take_colon());
        if (is_tag) {
            found = KOV_TRY(reader.read_name(names));
        } else {
            KOV_TRY(reader.skip_value());
        }
    }
}

}  // namespace

Result<TaggedText> find_alternative(Reader& reader, const TaggedUnion& form, std::span<const Schema* const> schemas) {
    std::vector<std::string_view> names;
    for (const Schema* schema : schemas) names.push_back(record_name(*schema));

    const Kind kind = KOV_TRY(reader.peek());
    const std::string_view from = reader.rest();
    const Alternative found =
        KOV_TRY(kind == Kind::Array ? scan_elements(reader, names) : scan_members(reader, form, names));
    if (!found) return reader.refuse(fmt::format("missing field `{}`", form.tag_key));
    return TaggedText{*found, from.substr(0, from.size() - reader.rest().size())};
}

Result<void> read_alternative(std::string_view text, const TaggedUnion& form, const Schema& schema, void* record) {
    const std::string description = fmt::format("struct variant {}::{}", form.name, record_name(schema));
    const Schema alternative{description, schema.fields};
    Reader reader(text, Source::Buffered);
    // In an object the tag is just one more key that the record does not have.
    if (text.front() == '{') return read_record(reader, alternative, record);
    KOV_TRY(reader.begin_array());
    KOV_TRY(reader.next_element());
    KOV_TRY(reader.skip_value());
    return read_record_elements(reader, alternative, record);
}

void write_alternative(Writer& writer, const TaggedUnion& form, const Schema& schema, const void* record) {
    writer.begin_object();
    writer.key(form.tag_key);
    writer.write_string(record_name(schema));
    write_record_members(writer, schema, record);
    writer.end_object();
}

}  // namespace kov::json
