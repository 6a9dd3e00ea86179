#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/path.h"
#include "wallet/chat/messages.h"
#include "wallet/text/seal.h"

/// Lines between two wallets. The first to a peer is a full sealed text that also invites to a session; while that
/// session is held, later ones are cells, each in a sealed text of its own.
namespace kov::wallet {

/// A line that arrived in cells.
struct ChatLine {
    /// Of the text that completed it.
    types::TextBind bind{};
    std::string peer;
    std::string text;
    UnixTime expires_at = 0;
};

struct ChatReceipt {
    std::vector<ChatLine> lines;
    /// Answers to key exchanges, to be queued in this order.
    std::vector<OutgoingText> replies;
};

/// The sessions of one wallet.
class ChatState {
public:
    /// The texts to queue, in order. A session that starts here serves for sending until its first line ends.
    Result<std::vector<OutgoingText>> send(const WalletKeys& sender, std::string_view recipient, std::string_view text,
                                           std::uint64_t keep_secs, UnixTime now);

    void accept_invitation(std::string_view sender, const SessionInvite& invite);

    /// Opens those of `texts` that are cells of its sessions, in whatever order they stand, and passes over the rest.
    ChatReceipt receive(std::span<const types::SealedText> texts, std::uint64_t keep_secs, UnixTime now);

private:
    struct Conversation {
        ChatSession session;
        std::optional<UnixTime> end;
    };

    ChatSession* usable_session(std::string_view peer, UnixTime now);

    std::vector<Conversation> conversations_;
};

/// Always empty: no key of a chat ever rests on a disk, so sessions end with the operation that made them. Files that
/// could hold sessions or lines are removed.
Result<ChatState> load_chat_state(const Path& data, std::string_view slot);

/// Removes the files that could hold lines or a list of texts. The wallet writes none, so this is all there is to hide.
void hide_texts_locally(const Path& data, std::string_view slot);

}  // namespace kov::wallet
