#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "wallet/chat/session.h"

/// Messages of several cells: texts, and the X-Wing exchange that moves both ends to a new key epoch.
///
/// One end offers a key, the other replies with a ciphertext, and the first confirms. The replier holds the new key
/// before anyone uses it and both keep the last three, so cells open across a switch in whatever order they come.
namespace kov::wallet {

inline constexpr std::size_t MAX_CELLS_PER_MESSAGE = 15;
inline constexpr std::size_t MAX_SESSION_MESSAGE_BYTES = MAX_CELLS_PER_MESSAGE * CELL_PART_BYTES;

using SessionCells = std::vector<SessionCell>;

struct SessionOpenResult {
    /// The text that this cell completed.
    std::optional<std::string> text{};
    /// What must go back to the peer.
    SessionCells replies{};
};

Result<SessionCells> seal_session_message(ChatSession& session, MessageKind kind, ByteView message);

/// A failure leaves the session as it was.
Result<SessionCells> seal_session_text(ChatSession& session, std::string_view text);

/// The cells of an offer. When both ends offer at once, the initiator's holds.
Result<SessionCells> start_key_exchange(ChatSession& session);

/// open_message_part(), and whatever the message calls for once it is whole. When the message is at fault rather than
/// the cell, the cell stays used.
Result<SessionOpenResult> open_session_cell(ChatSession& session, ByteView cell);

}  // namespace kov::wallet
