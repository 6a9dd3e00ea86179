#include "wallet/chat/chat.h"

#include <map>
#include <set>

#include "base/arithmetic.h"
#include "crypto/sha256.h"
#include "platform/random.h"
#include "vault/private_files.h"
#include "wallet/slots.h"

namespace kov::wallet {
namespace {

constexpr std::string_view SESSIONS_FILE = "sessions.json";
constexpr std::string_view CHAT_LINES_FILE = "chat_lines.json";
constexpr std::string_view TEXT_INDEX_FILE = "text_index.json";

/// Finds the session of a cell without deriving every session's tags for every cell.
class TagIndex {
public:
    void refresh(ChatSession& session) {
        std::erase_if(sessions_, [&](const auto& entry) { return entry.second == &session; });
        for (const ExpectedCell& cell : expected_cell_tags(session)) sessions_[cell.tag] = &session;
    }

    ChatSession* find(ByteView cell) const {
        const auto tag = session_cell_tag(cell);
        const auto entry = tag ? sessions_.find(*tag) : sessions_.end();
        return entry == sessions_.end() ? nullptr : entry->second;
    }

private:
    std::map<CellTag, ChatSession*> sessions_;
};

/// The session has sealed the cell already, so the envelope's key and nonce are mere noise.
OutgoingText wrap_session_cell(const ChatSession& session, const SessionCell& cell, std::uint64_t keep_secs) {
    OutgoingText item;
    types::SealedText& text = item.text;
    platform::random_fill(text.bind);
    platform::random_fill(text.enc.epk);
    platform::random_fill(text.enc.nonce);
    text.enc.ciphertext = to_bytes(cell);
    item.drop_token =
        crypto::hkdf_sha256<sizeof(types::DropToken)>(session.drop_key, text.bind, bytes_of("kov.session.drop.v1"))
            .array();
    text.drop_commit = types::text_drop_id(item.drop_token, text.bind);
    text.expires_at = keep_secs;
    text.keep_secs = keep_secs;
    types::stamp_sealed_text(text);
    return item;
}

void wrap_cells(std::vector<OutgoingText>& items, const ChatSession& session, const SessionCells& cells,
                std::uint64_t keep_secs) {
    for (const SessionCell& cell : cells) items.push_back(wrap_session_cell(session, cell, keep_secs));
}

Result<std::vector<OutgoingText>> send_in_cells(ChatSession& session, std::string_view text, std::uint64_t keep_secs) {
    std::vector<OutgoingText> items;
    if (session.texts_since_epoch >= REKEY_AFTER_TEXTS && session.exchange_state == KeyExchangeState::Idle) {
        wrap_cells(items, session, KOV_TRY(start_key_exchange(session)), keep_secs);
    }
    wrap_cells(items, session, KOV_TRY(seal_session_text(session, text)), keep_secs);
    return items;
}

void open_cell_into(ChatReceipt& receipt, ChatSession& session, const types::SealedText& text, std::uint64_t keep_secs,
                    UnixTime now) {
    auto opened = open_session_cell(session, text.enc.ciphertext);
    if (!opened) return;
    if (opened->text) {
        const UnixTime end = types::text_end_time(text).value_or(0);
        receipt.lines.push_back(
            {text.bind, session.peer, *std::move(opened->text), end > now ? end : saturating_add(now, keep_secs)});
    }
    wrap_cells(receipt.replies, session, opened->replies, keep_secs);
}

}  // namespace

ChatSession* ChatState::usable_session(std::string_view peer, UnixTime now) {
    ChatSession* chosen = nullptr;
    for (auto& [session, end] : conversations_) {
        if (session.peer != peer || (end && *end <= now)) continue;
        // When both ends have started a session, both pick the same one.
        if (!chosen || chosen->session_id < session.session_id) chosen = &session;
    }
    return chosen;
}

Result<std::vector<OutgoingText>> ChatState::send(const WalletKeys& sender, std::string_view recipient,
                                                  std::string_view text, std::uint64_t keep_secs, UnixTime now) {
    KOV_TRY(check_message_text(text, false));
    const types::PaymentAddress address = KOV_TRY(types::parse_payment_address(recipient));
    TextMessage message{.return_address = sender.payment_address, .text = text};

    if (ChatSession* session = usable_session(recipient, now)) {
        if (text.size() <= MAX_SESSION_MESSAGE_BYTES) return send_in_cells(*session, text, keep_secs);
        message.has_pair_block = false;
        return std::vector{KOV_TRY(seal_text(message, address, keep_secs))};
    }

    StartedSession started = start_chat_session(recipient);
    message.to_address = recipient;
    message.invite = started.invite;
    auto copies = KOV_TRY(seal_text_pair(message, address, payment_address_of(sender.material), keep_secs));
    conversations_.push_back({std::move(started.session), saturating_add(now, keep_secs)});
    return copies;
}

void ChatState::accept_invitation(std::string_view sender, const SessionInvite& invite) {
    conversations_.push_back({accept_chat_session(sender, invite), std::nullopt});
}

ChatReceipt ChatState::receive(std::span<const types::SealedText> texts, std::uint64_t keep_secs, UnixTime now) {
    TagIndex index;
    for (Conversation& conversation : conversations_) index.refresh(conversation.session);
    ChatReceipt receipt;
    std::set<types::TextBind> processed;
    // Each cell moves its session's window on, which can bring in cells that stand before it.
    for (bool has_moved = true; has_moved;) {
        has_moved = false;
        for (const types::SealedText& text : texts) {
            ChatSession* session = index.find(text.enc.ciphertext);
            if (!session || !processed.insert(text.bind).second) continue;
            open_cell_into(receipt, *session, text, keep_secs, now);
            index.refresh(*session);
            has_moved = true;
        }
    }
    return receipt;
}

Result<ChatState> load_chat_state(const Path& data, std::string_view slot) {
    const Path folder = KOV_TRY(wallet_dir(data, slot));
    vault::remove_private_file(folder, SESSIONS_FILE);
    vault::remove_private_file(folder, CHAT_LINES_FILE);
    return ChatState();
}

void hide_texts_locally(const Path& data, std::string_view slot) {
    const auto folder = wallet_dir(data, slot);
    if (!folder) return;
    vault::remove_private_file(*folder, TEXT_INDEX_FILE);
    vault::remove_private_file(*folder, CHAT_LINES_FILE);
}

}  // namespace kov::wallet
