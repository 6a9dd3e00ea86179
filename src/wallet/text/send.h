#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/node_state.h"
#include "wallet/keys.h"
#include "wallet/text/groups.h"

/// Sending a message, in steps. All that can refuse it comes before post_texts() and changes nothing, so a caller pays
/// the fee between seal_draft() and post_texts() and never pays for a message that could not go.
namespace kov::wallet {

/// A message as the user typed it.
struct TextOrder {
    std::vector<std::string> to;
    std::string text{};
    std::optional<Path> picture{};
    std::optional<Path> video{};
    std::optional<Path> file{};
    std::optional<std::string> group{};
    std::optional<std::string> title{};
    std::optional<std::string> keep{};
};

/// The checked content of an order, and its terms.
struct TextDraft {
    std::string text;
    std::optional<Attachment> attachment;
    SizeCaps caps;
    std::uint64_t keep_secs = 0;
    /// For one recipient.
    std::uint64_t fee_rate = 0;
};

struct SealedMessage {
    /// For each recipient a copy, and one for the sender.
    std::vector<types::SealedText> texts;
    /// All zero outside a group.
    GroupId group_id{};
    /// What the wallet's groups are to learn from this message.
    std::optional<GroupUpdate> group;
};

/// What can be refused without opening anything.
Result<void> check_text_order(const TextOrder& order);

/// Reads and checks the attachment, and settles the keep time and the fee. It needs no password.
Result<TextDraft> draft_text(const TextOrder& order, node::NodeState& node, std::string_view slot);

/// Checks the recipients, the group and this machine's right to seal, and seals every copy.
Result<SealedMessage> seal_draft(const TextOrder& order, const TextDraft& draft, const node::NodeState& node,
                                 std::string_view slot, const WalletKeys& sender);

/// Fails only for a group that this message makes: one that was named by its id serves without being recorded.
Result<void> record_group(const TextOrder& order, const SealedMessage& message, const Path& data,
                          std::string_view slot);

/// Queues the texts, all or none, and commits the front of the queue, for which it may wait a minute. Their keep time
/// starts now, whatever the chain's time is. After a failure to commit they stay queued for a later block.
Result<void> post_texts(node::NodeState& node, std::vector<types::SealedText> texts);

}  // namespace kov::wallet
