#include "wallet/text/keep_timer.h"

#include "base/json/json.h"
#include "platform/whole_file.h"
#include "wallet/slots.h"

namespace kov::wallet {

struct TextKeepFile {
    std::string keep;
};

KOV_JSON_RECORD(TextKeepFile, KOV_FIELD(keep));

namespace {

constexpr std::string_view KEEP_FILE = "text_keep.json";
constexpr std::string_view DEFAULT_KEEP = "14d";

Result<types::KeepDuration> read_timer(const Path& data, std::string_view slot) {
    const Path folder = KOV_TRY(wallet_dir(data, slot));
    const std::string text = KOV_TRY(platform::read_text_file(folder / KEEP_FILE));
    return choose_keep_duration(KOV_TRY(json::parse<TextKeepFile>(text)).keep);
}

}  // namespace

Result<types::KeepDuration> choose_keep_duration(std::string_view name) {
    if (const auto duration = types::parse_keep_duration(name)) return *duration;
    return fail("keep must be one of: {}", types::keep_duration_choices());
}

Result<void> set_text_keep_timer(const Path& data, std::string_view slot, std::string_view name) {
    const TextKeepFile record{std::string(KOV_TRY(choose_keep_duration(name)).name)};
    const Path folder = KOV_TRY(wallet_dir(data, slot));
    return platform::write_file_atomic(folder / KEEP_FILE, json::to_compact(record));
}

types::KeepDuration load_text_keep_timer(const Path& data, std::string_view slot) {
    return read_timer(data, slot).value_or(*types::parse_keep_duration(DEFAULT_KEEP));
}

}  // namespace kov::wallet
