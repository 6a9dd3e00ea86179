#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "node/consensus/hashed_block.h"
#include "types/schedules.h"

namespace kov::node {

/// All that peers can reach of a data folder. Any number of threads may call it at once.
///
/// Every answer takes in first what other processes have stored in the folder; when nothing has changed that costs
/// two looks at file metadata. Everything handed in is treated as a stranger's. Refusals are bare reasons.
class ChainStoreApi {
public:
    static constexpr std::size_t NO_LIMIT = static_cast<std::size_t>(-1);

    virtual ~ChainStoreApi() = default;

    /// 0 for an empty chain.
    virtual std::uint64_t tip_height() = 0;
    /// At most `limit` blocks from that height up. Heights 0 and 1 both start at the first block.
    virtual std::vector<SharedBlock> blocks_from_height(std::uint64_t from, std::size_t limit) = 0;

    /// Stores a block that extends the tip, passes over one that is stored, and pools any other, which may make a
    /// heavier branch the main chain. Success therefore does not mean that the tip has moved. A branch that
    /// has won but cannot be stored gives an io_error().
    virtual Result<void> receive_block(types::Block block) = 0;
    /// receive_block() for each in turn, up to the first refusal. Those at the front that extend the tip are verified
    /// on all cores and written together.
    virtual Result<void> receive_blocks(std::vector<types::Block> blocks) = 0;

    /// Why the chain files cannot be used at present. Blocks are refused for as long as that lasts.
    virtual std::optional<std::string> load_error() = 0;
    /// The load error as a result. Links are checked as blocks enter, so this never walks the chain.
    virtual Result<void> check_chain() = 0;

    /// The stored bodies among those asked for, in the order asked.
    virtual std::vector<types::SealedText> texts_for_binds(std::span<const types::TextBind> binds) = 0;
    /// The bodies that this store would keep and does not have, ascending.
    virtual std::vector<types::TextBind> kept_text_ids() = 0;
    /// Keeps the bodies that the chain names and this store wants; passes over the rest. Gives how many were new.
    virtual Result<std::uint64_t> store_texts(std::vector<types::SealedText> texts) = 0;

    virtual const std::filesystem::path& data_dir() const = 0;

    virtual std::optional<types::TrafficSchedule> traffic_schedule() = 0;
    /// Passes over an unsealed schedule.
    virtual Result<void> accept_traffic_schedule(const types::TrafficSchedule& schedule) = 0;

    virtual std::optional<std::vector<types::SealedText>> text_pack(const types::Digest& root) = 0;
    /// Passes over a pack that no stored block names.
    virtual Result<void> store_text_pack(const types::Digest& root, std::vector<types::SealedText> entries) = 0;
    /// The packs that stored blocks name and whose entries this store does not have, ascending.
    virtual std::vector<types::Digest> missing_text_pack_roots() = 0;
};

}  // namespace kov::node
