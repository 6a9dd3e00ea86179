#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/link_identity.h"

namespace kov::net {

/// "link-pins.json": the id that each peer address must show. An address counts exactly as it was typed.
///
/// Any number of threads may share one. It answers from what the file held when it was last read; every change takes
/// the file's lock and reads it afresh, so processes do not undo each other's pins.
class LinkPins {
public:
    /// Pins that live in memory only.
    LinkPins() = default;
    /// A folder without the file has no pins.
    static Result<LinkPins> load(const Path& data);

    std::optional<LinkId> pinned_link_id(std::string_view address) const;
    /// One for each pinned address.
    std::vector<LinkId> pinned_link_ids() const;
    /// How many different ids are pinned.
    size_t pinned_link_id_count() const;

    /// Replaces any earlier pin of the address.
    Result<void> save(std::string_view address, const LinkId& id);
    /// Leaves an earlier pin in place. Gives the pin that holds afterwards.
    Result<LinkId> save_if_unpinned(std::string_view address, const LinkId& id);

private:
    /// An entry that is no id counts as no pin, but stays in the file.
    using Entries = std::map<std::string, std::string, std::less<>>;

    Result<LinkId> pin(std::string_view address, const LinkId& id, bool replace);

    std::optional<Path> file_;
    std::unique_ptr<std::mutex> mutex_ = std::make_unique<std::mutex>();
    Entries entries_;
};

/// Pins the seeds that the folder's "testnet-seeds.json" lists, and passes over whatever is wrong with it. Call it
/// before the folder is opened: the process's link context reads the pins only once.
void init_pin_seeds(const Path& data);

}  // namespace kov::net
