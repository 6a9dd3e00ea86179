#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/secret.h"
#include "crypto/aead.h"
#include "crypto/x25519.h"
#include "wallet/text/container.h"

/// One end of a chat, and the cells of equal size in which it talks. A cell shows only a tag that the two ends alone
/// can compute. Every cell has a key of its own, and every change of speaker mixes in a fresh X25519 secret.
namespace kov::wallet {

inline constexpr std::size_t CELL_BYTES = 800;
inline constexpr std::size_t CELL_PART_BYTES = 707;
inline constexpr std::uint32_t REKEY_AFTER_TEXTS = 64;

using SessionCell = ByteArray<CELL_BYTES>;
using CellTag = ByteArray<8>;
using SessionKey = Secret<32>;

/// What one step of a chain yields for one cell.
struct CellKey {
    SessionKey message_key;
    crypto::XChaChaNonce nonce{};

    bool operator==(const CellKey&) const = default;
};

/// The key of a cell that a later one has overtaken.
struct SkippedCellKey {
    crypto::X25519PublicKey ratchet_public{};
    std::uint32_t index = 0;
    CellKey key;

    bool operator==(const SkippedCellKey&) const = default;
};

/// The post-quantum secret that enters the body keys of one epoch.
struct EpochKey {
    std::uint8_t epoch = 0;
    SessionKey key;

    bool operator==(const EpochKey&) const = default;
};

/// As it stands in a cell, so any byte can occur.
enum class MessageKind : std::uint8_t { Text = 1, Offer, Reply, Confirmation };

/// The content of one cell.
struct MessagePart {
    MessageKind kind = MessageKind::Text;
    std::uint16_t id = 0;
    std::uint8_t index = 0;
    std::uint8_t count = 1;
    /// At most CELL_PART_BYTES.
    SecretBytes data{};
};

struct PartialMessage {
    MessageKind kind = MessageKind::Text;
    std::uint16_t id = 0;
    std::vector<std::optional<SecretBytes>> parts;

    bool operator==(const PartialMessage&) const = default;
};

enum class KeyExchangeState : std::uint8_t { Idle, Offered, Replied };

/// It lives in memory only, and wipes its keys when it dies. Lists hold their oldest entry first.
struct ChatSession {
    /// The other end's address, as it was given.
    std::string peer;
    ByteArray<32> session_id{};
    bool is_initiator = false;
    /// Both ends derive the drop tokens of their cells from it.
    SessionKey drop_key;

    SessionKey root_key;
    crypto::X25519Secret ratchet_secret;
    crypto::X25519PublicKey ratchet_public{};
    std::optional<crypto::X25519PublicKey> peer_ratchet_public;
    bool needs_ratchet = false;

    /// Counters run through the whole session and name tags; indexes start again with every chain.
    SessionKey send_tag_key;
    std::uint64_t send_counter = 0;
    std::optional<SessionKey> send_chain_key;
    std::uint32_t send_index = 0;
    std::uint32_t previous_send_count = 0;

    SessionKey receive_tag_key;
    /// The lowest that has not arrived.
    std::uint64_t receive_counter = 0;
    /// Those above it that have.
    std::set<std::uint64_t> received_counters;
    std::optional<SessionKey> receive_chain_key;
    std::uint32_t receive_index = 0;
    std::deque<SkippedCellKey> skipped_keys;

    std::uint16_t next_message_id = 0;
    std::deque<PartialMessage> partial_messages;

    std::uint8_t epoch = 0;
    std::deque<EpochKey> epoch_keys;
    std::uint32_t texts_since_epoch = 0;
    KeyExchangeState exchange_state = KeyExchangeState::Idle;
    std::uint8_t exchange_epoch = 0;
    /// The seed of the key that was offered, or the shared secret that awaits its confirmation.
    SessionKey exchange_secret;

    bool operator==(const ChatSession&) const = default;
};

struct StartedSession {
    ChatSession session;
    /// Whoever holds it can take the other end, so it travels only inside a sealed text.
    SessionInvite invite;
};

StartedSession start_chat_session(std::string_view peer);
ChatSession accept_chat_session(std::string_view peer, const SessionInvite& invite);

/// A failure can leave a ratchet step in place, and nothing else.
Result<SessionCell> seal_session_cell(ChatSession& session, const MessagePart& part);

/// Nothing for bytes that are not shaped like a cell.
std::optional<CellTag> session_cell_tag(ByteView bytes);

struct ExpectedCell {
    CellTag tag{};
    std::uint64_t counter = 0;
};

/// The cells that the session would take now: the 64 counters from the lowest missing one, less those that came.
std::vector<ExpectedCell> expected_cell_tags(const ChatSession& session);

/// Opens each expected cell once, in any order. A failure leaves the session exactly as it was.
Result<MessagePart> open_message_part(ChatSession& session, ByteView cell);

}  // namespace kov::wallet
