#include "net/link_pins.h"

#include <set>

#include "base/hex.h"
#include "base/json/json.h"
#include "base/json/value.h"
#include "base/utf8.h"
#include "node/store/persist_error.h"
#include "platform/file_lock.h"
#include "platform/whole_file.h"

namespace kov::net {
namespace {

constexpr std::string_view PINS_FILE = "link-pins.json";
constexpr std::string_view SEEDS_FILE = "testnet-seeds.json";

using TextMap = std::map<std::string, std::string, std::less<>>;

std::optional<LinkId> id_from_hex(std::string_view text) {
    LinkId id;
    return decode_hex(text, id.bytes) ? std::optional(id) : std::nullopt;
}

std::optional<LinkId> find_pin(const TextMap& entries, std::string_view address) {
    const auto entry = entries.find(address);
    return entry == entries.end() ? std::nullopt : id_from_hex(entry->second);
}

Result<TextMap> parse_entries(std::string_view text) {
    TextMap entries;
    json::Reader reader(text);
    KOV_TRY(reader.begin_object());
    for (;;) {
        const auto address = KOV_TRY(reader.next_key());
        if (!address) break;
        std::string& id = entries[std::string(*address)];
        KOV_TRY(reader.take_colon());
        id = KOV_TRY(reader.read_string());
    }
    KOV_TRY(reader.finish());
    return entries;
}

Result<TextMap> read_entries(const Path& file) {
    const auto text = platform::read_text_file_if_present(file);
    if (!text) return fail(node::io_error(text.error().message()));
    if (!*text) return TextMap{};
    return prefixed(parse_entries(**text), "{}", path_text(file));
}

}  // namespace

Result<LinkPins> LinkPins::load(const Path& data) {
    LinkPins pins;
    pins.file_ = data / PINS_FILE;
    pins.entries_ = KOV_TRY(read_entries(*pins.file_));
    return pins;
}

std::optional<LinkId> LinkPins::pinned_link_id(std::string_view address) const {
    const std::scoped_lock guard(*mutex_);
    return find_pin(entries_, address);
}

std::vector<LinkId> LinkPins::pinned_link_ids() const {
    const std::scoped_lock guard(*mutex_);
    std::vector<LinkId> ids;
    for (const auto& [address, text] : entries_) {
        if (const auto id = id_from_hex(text)) ids.push_back(*id);
    }
    return ids;
}

size_t LinkPins::pinned_link_id_count() const {
    const std::vector<LinkId> ids = pinned_link_ids();
    return std::set(ids.begin(), ids.end()).size();
}

Result<void> LinkPins::save(std::string_view address, const LinkId& id) {
    KOV_TRY(pin(address, id, true));
    return {};
}

Result<LinkId> LinkPins::save_if_unpinned(std::string_view address, const LinkId& id) {
    return pin(address, id, false);
}

Result<LinkId> LinkPins::pin(std::string_view address, const LinkId& id, bool replace) {
    std::optional<platform::FileLockGuard> file_lock;
    if (file_) file_lock.emplace(KOV_TRY(platform::lock_shared_file(*file_)));
    const std::scoped_lock guard(*mutex_);
    if (file_) entries_ = KOV_TRY(read_entries(*file_));
    if (const auto held = find_pin(entries_, address); held && !replace) return *held;

    Entries changed = entries_;
    changed[std::string(address)] = to_hex(id);
    if (file_) {
        KOV_TRY(platform::write_file_atomic(*file_, json::to_pretty(json::Object(changed.begin(), changed.end()))));
    }
    entries_ = std::move(changed);
    return id;
}

void init_pin_seeds(const Path& data) {
    const auto list = json::parse<json::Value>(ByteView(platform::read_file(data / SEEDS_FILE).value_or(Bytes{})));
    const json::Array* const seeds = list ? list->get("seeds").as_array() : nullptr;
    if (!seeds) return;
    auto pins = LinkPins::load(data);
    if (!pins) return;
    for (const json::Value& seed : *seeds) {
        const std::string* const address = seed.get("peer").as_string();
        const std::string* const id_text = seed.get("id").as_string();
        const auto id = id_text ? id_from_hex(trim(*id_text)) : std::nullopt;
        if (address && id) ignore_failure(pins->save(*address, *id));
    }
}

}  // namespace kov::net
