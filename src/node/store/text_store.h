#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "types/sealed_text.h"

namespace kov::node {

/// Entries that a block names by their root, beyond those that it carries itself.
using TextPack = std::vector<types::SealedText>;

/// A body younger than this is never swept as an orphan: another process may be about to store its block.
inline constexpr std::chrono::minutes ORPHAN_GRACE{30};

/// Keeps the bodies of sealed texts, which blocks name only by their hash, and the text packs.
///
/// Each body and each pack is one file under "texts" in the data folder, and what cannot be read counts as absent.
/// Any number of threads and processes may use one store.
class TextStore {
public:
    /// Bodies that an older "text.json" still lists move into files of their own.
    explicit TextStore(const std::filesystem::path& data);

    /// Fails when the body is empty or above the traffic caps.
    Result<void> check_body_size(const types::SealedText& body) const;
    /// Keeps the whole text under its bind, and tells whether the bind is new. A body gives way only to the same body:
    /// another one under a known bind is passed over. It must pass check_body_size().
    Result<bool> store_body(const types::SealedText& body);
    std::optional<types::SealedText> load_body(const types::TextBind& bind) const;
    bool has_body(const types::TextBind& bind) const;
    /// In no particular order.
    std::vector<types::TextBind> list_body_binds() const;
    /// True when there was a body and it is gone.
    bool shred_body(const types::TextBind& bind);

    /// The stored bodies of those `texts` that have a body hash, in order.
    std::vector<types::SealedText> load_bodies_for_texts(std::span<const types::SealedText> texts) const;

    /// True for the first caller only: a store is swept once.
    bool claim_orphan_sweep() { return !orphan_sweep_done_.exchange(true); }
    /// Shreds the bodies that are not `wanted` and were stored at least ORPHAN_GRACE ago. Gives their number.
    std::size_t sweep_orphans(const std::function<bool(const types::TextBind&)>& wanted);

    /// Fails unless the entries hash to `root`. What the root does not cover is not kept.
    Result<void> save_pack(const types::Digest& root, TextPack entries);
    std::optional<TextPack> load_pack(const types::Digest& root) const;
    bool has_pack(const types::Digest& root) const { return load_pack(root).has_value(); }

    /// Writes an empty "text.json" where there is none.
    Result<void> save_index() const;

private:
    void migrate_listed_bodies();

    const std::filesystem::path data_;
    std::atomic<bool> orphan_sweep_done_ = false;

    /// Guards `packs_`, and is never held over a file operation.
    mutable std::mutex mutex_;
    /// The packs that this process has saved.
    std::map<types::Digest, TextPack> packs_;
};

}  // namespace kov::node
