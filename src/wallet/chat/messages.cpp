#include "wallet/chat/messages.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/utf8.h"
#include "crypto/sha256.h"
#include "crypto/xwing.h"
#include "platform/random.h"

namespace kov::wallet {
namespace {

constexpr std::size_t MAX_PARTIAL_MESSAGES = 8;
constexpr std::size_t MAX_EPOCH_KEYS = 3;

using Confirmation = Secret<16>;

/// Each step of a key exchange is an epoch and a payload of fixed size.
struct ExchangeStep {
    std::uint8_t epoch = 0;
    ByteView payload;
};

Result<ExchangeStep> read_exchange_step(ByteView message, std::size_t payload_size) {
    if (message.size() != 1 + payload_size) return fail("key exchange is the wrong size");
    return ExchangeStep{message.front(), message.subspan(1)};
}

Result<SessionCells> seal_exchange_step(ChatSession& session, MessageKind kind, const ExchangeStep& step) {
    return seal_session_message(session, kind, concat(le_bytes(step.epoch), step.payload));
}

std::uint8_t next_epoch(const ChatSession& session) {
    return static_cast<std::uint8_t>(session.epoch + 1);
}

void add_epoch_key(ChatSession& session, std::uint8_t epoch, const crypto::SharedSecret& shared) {
    const SessionKey base = session.epoch_keys.empty() ? SessionKey() : session.epoch_keys.back().key;
    const Bytes info = concat(bytes_of("kov.session.pq.v1"), le_bytes(epoch));
    session.epoch_keys.push_back({epoch, crypto::hkdf_sha256<SessionKey::size()>(base, shared, info)});
    if (session.epoch_keys.size() > MAX_EPOCH_KEYS) session.epoch_keys.pop_front();
}

Confirmation key_exchange_confirmation(const crypto::SharedSecret& shared, std::uint8_t epoch) {
    return crypto::hkdf_sha256<Confirmation::size()>(shared, le_bytes(epoch), bytes_of("kov.session.pq.confirm.v1"));
}

void enter_exchanged_epoch(ChatSession& session) {
    session.epoch = session.exchange_epoch;
    session.texts_since_epoch = 0;
    session.exchange_state = KeyExchangeState::Idle;
    session.exchange_secret = {};
}

Result<SessionOpenResult> take_text(ChatSession& session, ByteView message) {
    if (!is_utf8(text_of(message))) return fail("text is not valid");
    ++session.texts_since_epoch;
    return SessionOpenResult{.text = std::string(text_of(message))};
}

Result<SessionOpenResult> take_offer(ChatSession& session, ByteView message) {
    const ExchangeStep offer = KOV_TRY(read_exchange_step(message, crypto::XWING_PUBLIC_KEY_BYTES));
    const bool own_exchange_holds = session.exchange_state == KeyExchangeState::Replied ||
                                    (session.exchange_state == KeyExchangeState::Offered && session.is_initiator);
    if (offer.epoch != next_epoch(session) || own_exchange_holds) return SessionOpenResult{};

    const auto agreed = KOV_TRY(crypto::xwing_encapsulate_random(offer.payload));
    add_epoch_key(session, offer.epoch, agreed.secret);
    session.exchange_state = KeyExchangeState::Replied;
    session.exchange_epoch = offer.epoch;
    session.exchange_secret = agreed.secret;
    SessionCells cells = KOV_TRY(seal_exchange_step(session, MessageKind::Reply, {offer.epoch, agreed.ciphertext}));
    return SessionOpenResult{.replies = std::move(cells)};
}

Result<SessionOpenResult> take_reply(ChatSession& session, ByteView message) {
    const ExchangeStep reply = KOV_TRY(read_exchange_step(message, crypto::XWING_CIPHERTEXT_BYTES));
    if (session.exchange_state != KeyExchangeState::Offered || reply.epoch != session.exchange_epoch) {
        return SessionOpenResult{};
    }
    const crypto::SharedSecret shared = KOV_TRY(crypto::xwing_decapsulate(reply.payload, session.exchange_secret));
    add_epoch_key(session, reply.epoch, shared);
    const Confirmation confirmation = key_exchange_confirmation(shared, reply.epoch);
    SessionCells cells = KOV_TRY(seal_exchange_step(session, MessageKind::Confirmation, {reply.epoch, confirmation}));
    enter_exchanged_epoch(session);
    return SessionOpenResult{.replies = std::move(cells)};
}

Result<SessionOpenResult> take_confirmation(ChatSession& session, ByteView message) {
    const ExchangeStep step = KOV_TRY(read_exchange_step(message, Confirmation::size()));
    if (session.exchange_state != KeyExchangeState::Replied) return SessionOpenResult{};
    const Confirmation expected = key_exchange_confirmation(session.exchange_secret, session.exchange_epoch);
    if (step.epoch != session.exchange_epoch || !constant_time_equal(step.payload, expected)) {
        return fail("key exchange confirmation is wrong");
    }
    enter_exchanged_epoch(session);
    return SessionOpenResult{};
}

/// Gives the message when this part was its last missing one.
std::optional<SecretBytes> collect_part(std::deque<PartialMessage>& partials, MessagePart part) {
    if (part.count > MAX_CELLS_PER_MESSAGE || part.index >= part.count) return std::nullopt;
    const auto is_its_message = [&](const PartialMessage& held) {
        return held.kind == part.kind && held.id == part.id;
    };
    std::erase_if(partials,
                  [&](const PartialMessage& held) { return is_its_message(held) && held.parts.size() != part.count; });
    if (std::ranges::none_of(partials, is_its_message)) {
        partials.push_back({part.kind, part.id, std::vector<std::optional<SecretBytes>>(part.count)});
        if (partials.size() > MAX_PARTIAL_MESSAGES) partials.pop_front();
    }
    const auto partial = std::ranges::find_if(partials, is_its_message);
    partial->parts[part.index] = std::move(part.data);

    SecretBytes message;
    for (const std::optional<SecretBytes>& data : partial->parts) {
        if (!data) return std::nullopt;
        append(message, *data);
    }
    partials.erase(partial);
    return message;
}

}  // namespace

Result<SessionCells> seal_session_message(ChatSession& session, MessageKind kind, ByteView message) {
    if (message.size() > MAX_SESSION_MESSAGE_BYTES) {
        return fail("this is too long for a session message (about {} bytes at most). Send it as a full sealed text.",
                    MAX_SESSION_MESSAGE_BYTES);
    }
    const auto count = static_cast<std::uint8_t>(std::max<std::size_t>(div_ceil(message.size(), CELL_PART_BYTES), 1));
    const std::uint16_t id = session.next_message_id++;
    SessionCells cells;
    for (std::uint8_t index = 0; index < count; ++index) {
        const ByteView data = message.first(std::min(message.size(), CELL_PART_BYTES));
        message = message.subspan(data.size());
        cells.push_back(KOV_TRY(seal_session_cell(session, {kind, id, index, count, concat<SecretBytes>(data)})));
    }
    return cells;
}

Result<SessionCells> seal_session_text(ChatSession& session, std::string_view text) {
    if (text.empty()) return fail("text is empty");
    ChatSession working = session;
    SessionCells cells = KOV_TRY(seal_session_message(working, MessageKind::Text, bytes_of(text)));
    ++working.texts_since_epoch;
    session = std::move(working);
    return cells;
}

Result<SessionCells> start_key_exchange(ChatSession& session) {
    if (session.exchange_state != KeyExchangeState::Idle) return fail("a key exchange is already running");
    const auto seed = platform::random_secret<crypto::XWingSeed::size()>();
    const crypto::XWingPublicKey key = crypto::xwing_public_key(seed);
    SessionCells cells = KOV_TRY(seal_exchange_step(session, MessageKind::Offer, {next_epoch(session), key}));
    session.exchange_state = KeyExchangeState::Offered;
    session.exchange_epoch = next_epoch(session);
    session.exchange_secret = seed;
    return cells;
}

Result<SessionOpenResult> open_session_cell(ChatSession& session, ByteView cell) {
    MessagePart part = KOV_TRY(open_message_part(session, cell));
    const MessageKind kind = part.kind;
    const std::optional<SecretBytes> message = collect_part(session.partial_messages, std::move(part));
    if (!message) return SessionOpenResult{};
    switch (kind) {
        case MessageKind::Text: return take_text(session, *message);
        case MessageKind::Offer: return take_offer(session, *message);
        case MessageKind::Reply: return take_reply(session, *message);
        case MessageKind::Confirmation: return take_confirmation(session, *message);
    }
    return fail("unknown cell kind");
}

}  // namespace kov::wallet
