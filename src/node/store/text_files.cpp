#include "node/store/text_files.h"

#include "node/store/list_file.h"
#include "node/store/old_copies.h"

namespace kov::node {
namespace {

constexpr std::string_view QUEUE_FILE = "pending-text.json";
constexpr std::string_view OLD_QUEUE_FILE = "pending-text.json.bak";
constexpr std::string_view TOMBS_FILE = "tombs.json";

}  // namespace

Result<TextQueueLock> lock_text_queue(const Path& data) {
    auto guard = KOV_TRY(platform::lock_shared_file(data / QUEUE_FILE));
    return TextQueueLock{data, std::move(guard)};
}

Result<std::vector<types::SealedText>> read_text_queue(const Path& data) {
    const auto stamp = [&] { return platform::file_info(data / QUEUE_FILE).value_or(platform::FileInfo{}); };
    for (;;) {
        // A file that was replaced while it was being read may have been shredded under the reader.
        const platform::FileInfo before = stamp();
        auto queue = read_list_file<types::SealedText>(data / QUEUE_FILE);
        if (stamp() == before) return queue;
    }
}

Result<void> write_text_queue(const TextQueueLock& lock, const std::vector<types::SealedText>& queue) {
    const Path path = lock.data / QUEUE_FILE;
    link_old_copy(path, lock.data / OLD_QUEUE_FILE);
    Result<void> written;
    if (!queue.empty() || platform::path_exists(path)) {
        written = platform::write_file_atomic(path, json::to_compact(queue));
    }
    shred_old_copies(path);
    return written;
}

std::set<types::TextBind> read_tombs(const Path& data) {
    const auto binds = read_list_file<types::TextBind>(data / TOMBS_FILE);
    return binds ? std::set(binds->begin(), binds->end()) : std::set<types::TextBind>{};
}

Result<std::set<types::TextBind>> save_tombs(const Path& data, std::span<const types::TextBind> binds) {
    const auto lock = KOV_TRY(platform::lock_shared_file(data / TOMBS_FILE));
    const auto stored = KOV_TRY(read_list_file<types::TextBind>(data / TOMBS_FILE));
    std::set<types::TextBind> tombs(stored.begin(), stored.end());
    tombs.insert(binds.begin(), binds.end());
    KOV_TRY(platform::write_file_atomic(data / TOMBS_FILE, json::to_compact(std::vector(tombs.begin(), tombs.end()))));
    return tombs;
}

bool has_tombs_file(const Path& data) {
    return platform::path_exists(data / TOMBS_FILE);
}

}  // namespace kov::node
