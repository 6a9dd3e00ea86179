#include "net/link_context.h"

#include <algorithm>
#include <mutex>

#include "base/hex.h"
#include "base/json/json.h"
#include "base/utf8.h"
#include "node/node_state.h"
#include "node/store/persist_error.h"
#include "platform/whole_file.h"

namespace kov::net {
namespace {

constexpr std::string_view ALLOW_FILE = "link-allow.json";

template <class T>
Result<T> as_link_failure(Result<T> result) {
    if (!result) return fail(node::io_error("link: " + result.error().message()));
    return result;
}

Result<LinkId> parse_allowed_id(std::string_view text) {
    const std::optional<Bytes> bytes = from_hex(text);
    if (!bytes) return fail(node::format_error(hex_fault(text)));
    if (bytes->size() != LinkId::size()) return fail(node::format_error("link-allow.json holds a bad id"));
    return LinkId{to_array<LinkId::size()>(*bytes)};
}

/// A list that cannot be read must not pass for an empty one, which admits everyone.
Result<LinkAllowList> load_allow_list(const Path& data) {
    const auto text = platform::read_text_file_if_present(data / ALLOW_FILE);
    if (!text) return fail(node::io_error(fmt::format("{}: {}", ALLOW_FILE, text.error())));
    if (!*text) return LinkAllowList{};
    const auto entries = json::parse<std::vector<std::string>>(**text);
    if (!entries) return fail(node::format_error(fmt::format("{}: {}", ALLOW_FILE, entries.error())));

    LinkAllowList list;
    for (const std::string& entry : *entries) list.ids.push_back(KOV_TRY(parse_allowed_id(trim(entry))));
    return list;
}

struct ProcessContext {
    std::mutex mutex;
    std::optional<LinkContext> context;
};

ProcessContext& process_context() {
    static ProcessContext instance;
    return instance;
}

}  // namespace

bool is_link_allowed(const LinkAllowList& list, const LinkId& id) {
    return list.ids.empty() ? !list.closed : std::ranges::find(list.ids, id) != list.ids.end();
}

std::string_view link_magic(types::ChainNet net) {
    return net == types::ChainNet::Testnet ? "KOVLINKT" : "KOVLINK1";
}

Result<LinkContext> load_link_context(const Path& data) {
    LinkIdentity identity = KOV_TRY(as_link_failure(open_or_create_link_identity(data)));
    LinkPins pins = KOV_TRY(as_link_failure(LinkPins::load(data)));
    LinkAllowList allow = KOV_TRY(load_allow_list(data));
    return LinkContext{std::move(identity), node::folder_net(data), std::move(allow), std::move(pins)};
}

Result<void> init_link_context(const Path& data) {
    auto& [mutex, context] = process_context();
    const std::scoped_lock guard(mutex);
    if (!context) context = KOV_TRY(load_link_context(data));
    return {};
}

LinkContext& link_context() {
    auto& [mutex, context] = process_context();
    const std::scoped_lock guard(mutex);
    if (!context) context = LinkContext{};
    return *context;
}

}  // namespace kov::net
