#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <span>
#include <vector>

#include "node/node_state.h"
#include "wallet/chat/chat.h"

/// Finding a wallet's texts in the chain. A text does not say whom it is for, so every one has to be tried.
namespace kov::wallet {

/// `text` has its ciphertext only if that is a chat cell. `opened` is null for a cell that the keys do not open.
using TextReader = std::function<void(const types::SealedText& text, const OpenedText* opened)>;

/// Tries the entries on all cores, in bounded memory. `read` gets each text whose body this folder has and that the
/// keys open or that is a chat cell, in order and on the caller's thread.
void read_texts(const node::NodeState& node, const WalletKeyMaterial& material,
                std::span<const types::SealedText> entries, const TextReader& read);

struct InboxListener {
    std::function<void(const types::SealedText& text, const OpenedText& opened)> on_text;
    /// `keep_secs` is the wallet's own timer.
    std::function<void(const ChatLine& line, std::uint64_t keep_secs)> on_line;
};

/// Lets the texts go that have ended, reports the wallet's texts and then its chat lines, and sends what the chat has
/// to answer. Gives the chain's time when the reading began.
Result<UnixTime> read_inbox(node::NodeState& node, std::string_view slot, const WalletKeys& keys,
                            const InboxListener& listener);

/// Notices texts as they become readable. A body or a pack can arrive long after its block.
class TextScanner {
public:
    /// Counts all that the folder holds now as seen, and opens none of it.
    void skip_present(const node::NodeState& node);

    /// How many texts the keys open that were not seen before. Unless the chain has switched branch, it looks only at
    /// new blocks and at those that still lacked something. Always pass the same keys.
    std::size_t update(const WalletKeyMaterial& material, const node::NodeState& node);

private:
    void follow_chain(const node::NodeState& node);
    /// The entries whose bodies have come since the last call.
    std::vector<types::SealedText> take_arrivals(const node::NodeState& node);

    std::size_t followed_blocks_ = 0;
    types::BlockId followed_tip_;
    std::vector<node::SharedBlock> incomplete_;
    std::set<types::TextBind> seen_;
};

}  // namespace kov::wallet
