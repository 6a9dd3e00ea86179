#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/node_state.h"
#include "wallet/keys.h"

/// Deleting texts. Whoever opens a copy learns its drop token, and a sender's own copy also holds the receiver's.
namespace kov::wallet {

/// A request as the user typed it.
struct ClearOrder {
    std::string peer{};
    /// "0" or nothing stays off the chain, "00" takes what this wallet sent, "0000" also what it received.
    std::string how{};
    std::optional<std::string> bind{};
    bool all = false;
    bool both = false;
};

struct ClearPlan {
    enum class Reach : std::uint8_t {
        Local,
        SentToPeer,
        WholeChat,
        EveryChat,
    };

    Reach reach = Reach::Local;
    /// Compared byte for byte.
    std::string peer;
    /// Narrows the reach to one text.
    std::optional<types::TextBind> bind;
    /// Whether the receivers' copies of sent texts go too.
    bool both = false;
};

struct ClearReport {
    /// Distinct drops in the block.
    std::size_t dropped = 0;
    std::size_t paired = 0;
    std::size_t own = 0;
    std::uint64_t height = 0;
};

Result<ClearPlan> plan_clear(const ClearOrder& order);

/// Drops what a plan that is not local reaches, in the next block that is due. Fails when that is nothing.
Result<ClearReport> clear_texts(node::NodeState& node, const WalletKeys& keys, const ClearPlan& plan);

}  // namespace kov::wallet
