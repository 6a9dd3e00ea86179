#pragma once

#include <set>
#include <span>
#include <vector>

#include "platform/file_lock.h"
#include "types/sealed_text.h"

/// "pending-text.json", the texts that wait for a block, and "tombs.json", the texts that must never return.
namespace kov::node {

/// The right to write the text queue of a folder.
struct TextQueueLock {
    Path data;
    platform::FileLockGuard guard;
};

Result<TextQueueLock> lock_text_queue(const Path& data);

/// Needs no lock. A missing or damaged file is an empty queue.
Result<std::vector<types::SealedText>> read_text_queue(const Path& data);

/// Replaces the file, then shreds what it held before and whatever a killed writer left.
Result<void> write_text_queue(const TextQueueLock& lock, const std::vector<types::SealedText>& queue);

/// Empty when the file cannot be used.
std::set<types::TextBind> read_tombs(const Path& data);

/// Adds to the file, which it makes when there is none. Gives all that the file then holds.
Result<std::set<types::TextBind>> save_tombs(const Path& data, std::span<const types::TextBind> binds);
bool has_tombs_file(const Path& data);

}  // namespace kov::node
