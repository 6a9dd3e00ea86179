#include "node/store/text_store.h"

#include <utility>

#include "base/hex.h"
#include "base/json/json.h"
#include "node/store/schedule_files.h"
#include "node/store/shred.h"
#include "platform/clock.h"
#include "platform/whole_file.h"

namespace kov::node {

using types::SealedText;
using types::TextBind;

namespace {

constexpr std::string_view EMPTY_INDEX = "[]";

Path index_path(const Path& data) {
    return data / "text.json";
}

Path body_folder(const Path& data) {
    return data / "texts";
}

/// Two levels of folders keep each of them small.
Path text_body_path(const Path& data, const TextBind& bind) {
    const std::string hex = to_hex(bind);
    return body_folder(data) / hex.substr(0, 2) / hex.substr(2, 2) / (hex + ".json");
}

Path pack_folder(const Path& data) {
    return body_folder(data) / "packs";
}

Path text_pack_path(const Path& data, const types::Digest& root) {
    return pack_folder(data) / (to_hex(root) + ".json");
}

template <class T>
std::optional<T> parse_if_usable(const auto& file) {
    if (!file) return std::nullopt;
    auto value = json::parse<T>(ByteView(*file));
    return value ? std::optional(std::move(*value)) : std::nullopt;
}

template <class T>
std::optional<T> read_if_usable(const Path& path) {
    return parse_if_usable<T>(platform::read_file(path));
}

Result<void> write_text_body_file(const Path& data, const SealedText& body) {
    return platform::write_file_atomic(text_body_path(data, body.bind), json::to_compact(body));
}

/// By hash where both have one, so that a body that has rotted on disk can still be mended.
bool is_same_body(const SealedText& a, const SealedText& b) {
    return types::has_body_hash(a) && types::has_body_hash(b) ? a.body_hash == b.body_hash : a.enc == b.enc;
}

void collect_binds(const Path& folder, const Path& skipped, std::vector<TextBind>& binds) {
    for (const Path& entry : platform::list_directory(folder).value_or(std::vector<Path>{})) {
        if (const auto bind = array_from_hex<sizeof(TextBind)>(path_text(entry.stem()))) {
            binds.push_back(*bind);
        } else if (const auto info = platform::link_info(entry);
                   info && info->type == platform::FileInfo::Type::directory && entry != skipped) {
            collect_binds(entry, skipped, binds);
        }
    }
}

bool was_just_written(const Path& path) {
    const auto info = platform::file_info(path);
    const std::chrono::seconds now(platform::unix_now());
    return info && now - std::chrono::nanoseconds(info->modified_ns) < ORPHAN_GRACE;
}

}  // namespace

TextStore::TextStore(const Path& data) : data_(data) {
    ignore_failure(platform::create_directories(body_folder(data)));
    migrate_listed_bodies();
}

void TextStore::migrate_listed_bodies() {
    const Path index = index_path(data_);
    const auto listed = read_if_usable<std::vector<SealedText>>(index);
    if (!listed || listed->empty()) return;
    for (const SealedText& body : *listed) {
        // The list is the only copy until every body has its file. The next opening tries again.
        if (!write_text_body_file(data_, body)) return;
    }
    ignore_failure(platform::overwrite_file_in_place(index, bytes_of(EMPTY_INDEX)));
    ignore_failure(platform::write_file_atomic(index, EMPTY_INDEX));
}

Result<void> TextStore::check_body_size(const SealedText& body) const {
    if (body.enc.ciphertext.empty()) return fail("empty body");
    if (body.enc.ciphertext.size() > read_traffic_caps(data_).body_max) return fail("body is too large");
    return {};
}

Result<bool> TextStore::store_body(const SealedText& body) {
    KOV_TRY(check_body_size(body));
    const bool is_new = !has_body(body.bind);
    if (const auto held = load_body(body.bind); held && !is_same_body(*held, body)) return false;
    KOV_TRY(write_text_body_file(data_, body));
    return is_new;
}

std::optional<SealedText> TextStore::load_body(const TextBind& bind) const {
    return read_if_usable<SealedText>(text_body_path(data_, bind));
}

bool TextStore::has_body(const TextBind& bind) const {
    return platform::path_exists(text_body_path(data_, bind));
}

std::vector<TextBind> TextStore::list_body_binds() const {
    std::vector<TextBind> binds;
    collect_binds(body_folder(data_), pack_folder(data_), binds);
    return binds;
}

bool TextStore::shred_body(const TextBind& bind) {
    const Path path = text_body_path(data_, bind);
    const bool existed = platform::path_exists(path);
    // The file's text holds the ciphertext too.
    auto body = parse_if_usable<SealedText>(platform::read_secret_file(path));
    if (body && !body->enc.ciphertext.empty()) {
        const SecretBytes noise = encrypt_under_random_key(body->enc.ciphertext);
        shred_sealed_text_ciphertext(*body);
        ignore_failure(shred_file_contents(path, noise));
    }
    return shred_and_remove_file(path) && existed;
}

std::vector<SealedText> TextStore::load_bodies_for_texts(std::span<const SealedText> texts) const {
    std::vector<SealedText> bodies;
    for (const SealedText& text : texts) {
        if (!types::has_body_hash(text)) continue;
        if (auto body = load_body(text.bind)) bodies.push_back(std::move(*body));
    }
    return bodies;
}

std::size_t TextStore::sweep_orphans(const std::function<bool(const TextBind&)>& wanted) {
    std::size_t shredded = 0;
    for (const TextBind& bind : list_body_binds()) {
        if (wanted(bind) || was_just_written(text_body_path(data_, bind))) continue;
        if (shred_body(bind)) ++shredded;
    }
    return shredded;
}

Result<void> TextStore::save_pack(const types::Digest& root, TextPack entries) {
    if (types::text_root_v2(entries) != root) return fail("text pack root does not match the entries");
    for (SealedText& entry : entries) {
        if (types::has_body_hash(entry)) entry = types::sealed_text_without_body(entry);
    }
    KOV_TRY(platform::write_file_atomic(text_pack_path(data_, root), json::to_compact(entries)));
    const std::lock_guard lock(mutex_);
    packs_[root] = std::move(entries);
    return {};
}

std::optional<TextPack> TextStore::load_pack(const types::Digest& root) const {
    {
        const std::lock_guard lock(mutex_);
        if (const auto saved = packs_.find(root); saved != packs_.end()) return saved->second;
    }
    return read_if_usable<TextPack>(text_pack_path(data_, root));
}

Result<void> TextStore::save_index() const {
    if (platform::path_exists(index_path(data_))) return {};
    return platform::write_file_atomic(index_path(data_), EMPTY_INDEX);
}

}  // namespace kov::node
