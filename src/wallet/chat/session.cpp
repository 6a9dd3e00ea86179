#include "wallet/chat/session.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "crypto/sha256.h"
#include "platform/random.h"

namespace kov::wallet {
namespace {

using crypto::hkdf_sha256;

constexpr std::string_view CELL_MAGIC = "KOS1";
constexpr std::size_t HEADER_BYTES = 42;
constexpr std::size_t BODY_BYTES = 714;
constexpr std::size_t SEALED_HEADER_BYTES = HEADER_BYTES + crypto::AEAD_TAG_BYTES;
constexpr std::size_t HEADER_OFFSET = CELL_MAGIC.size() + sizeof(CellTag);
static_assert(HEADER_OFFSET + SEALED_HEADER_BYTES + BODY_BYTES + crypto::AEAD_TAG_BYTES == CELL_BYTES);

constexpr std::size_t KEY_BYTES = SessionKey::size();
constexpr std::uint64_t TAG_WINDOW = 64;
constexpr std::uint32_t MAX_SKIPPED_KEYS = 64;

/// A header key seals one header only.
constexpr crypto::XChaChaNonce HEADER_NONCE{};

struct CellHeader {
    crypto::X25519PublicKey ratchet_public{};
    std::uint32_t previous_count = 0;
    std::uint32_t index = 0;
    std::uint8_t epoch = 0;
};

struct ChainStep {
    SessionKey next;
    CellKey cell;
};

SessionKey key_at(ByteView keys, std::size_t index) {
    return SessionKey(keys.subspan(index * KEY_BYTES, KEY_BYTES));
}

ChainStep step_chain_key(const SessionKey& chain_key) {
    constexpr std::size_t NONCE_BYTES = sizeof(crypto::XChaChaNonce);
    const auto keys = hkdf_sha256<2 * KEY_BYTES + NONCE_BYTES>(bytes_of("wym.lottera.pf.gove"), chain_key,
                                                               bytes_of("kov.session.ck.v1"));
    return {key_at(keys, 0), {key_at(keys, 1), to_array<NONCE_BYTES>(ByteView(keys).last(NONCE_BYTES))}};
}

/// Moves the root on and gives the first key of a new chain. A failure changes nothing.
Result<SessionKey> step_root_key(SessionKey& root_key, const crypto::X25519Secret& own,
                                 const crypto::X25519PublicKey& peer) {
    const crypto::SharedSecret shared = crypto::x25519(own, peer);
    if (shared == crypto::SharedSecret()) return fail("peer ratchet key has small order");
    const auto keys = hkdf_sha256<2 * KEY_BYTES>(root_key, shared, bytes_of("kov.session.rk.v1"));
    root_key = key_at(keys, 0);
    return key_at(keys, 1);
}

CellTag cell_tag(const SessionKey& tag_key, std::uint64_t counter) {
    return hkdf_sha256<sizeof(CellTag)>(tag_key, le_bytes(counter), bytes_of("kov.session.tag.v1")).array();
}

crypto::AeadKey header_key(const SessionKey& tag_key, std::uint64_t counter) {
    return hkdf_sha256<KEY_BYTES>(tag_key, le_bytes(counter), bytes_of("kov.session.hk.v1"));
}

Result<crypto::AeadKey> cell_body_key(const ChatSession& session, std::uint8_t epoch, const CellKey& cell) {
    const auto held = std::ranges::find(session.epoch_keys, epoch, &EpochKey::epoch);
    if (held == session.epoch_keys.end()) return fail("cell is from a key epoch this wallet does not hold");
    return hkdf_sha256<KEY_BYTES>(held->key, cell.message_key, bytes_of("kov.session.body.v1"));
}

void take_ratchet_secret(ChatSession& session, const crypto::X25519Secret& secret) {
    session.ratchet_secret = secret;
    session.ratchet_public = crypto::x25519_public_key(secret);
}

ChatSession derive_session(std::string_view peer, const SessionKey& secret, bool is_initiator) {
    enum { ID, ROOT, FIRST_CHAIN, STARTER_TAGS, ACCEPTER_TAGS, FIRST_EPOCH, DROP, COUNT };
    const auto keys =
        hkdf_sha256<COUNT * KEY_BYTES>(bytes_of("qzu.dartmen.ovla.brin"), secret, bytes_of("kov.session.init.v1"));
    ChatSession session;
    session.peer = peer;
    session.is_initiator = is_initiator;
    session.session_id = key_at(keys, ID).array();
    session.root_key = key_at(keys, ROOT);
    (is_initiator ? session.send_chain_key : session.receive_chain_key) = key_at(keys, FIRST_CHAIN);
    session.send_tag_key = key_at(keys, is_initiator ? STARTER_TAGS : ACCEPTER_TAGS);
    session.receive_tag_key = key_at(keys, is_initiator ? ACCEPTER_TAGS : STARTER_TAGS);
    session.epoch_keys.push_back({0, key_at(keys, FIRST_EPOCH)});
    session.drop_key = key_at(keys, DROP);
    session.next_message_id = load_le<std::uint16_t>(platform::random_array<sizeof(std::uint16_t)>());
    take_ratchet_secret(session, platform::random_secret<KEY_BYTES>());
    return session;
}

Result<void> start_send_chain(ChatSession& session) {
    if (!session.peer_ratchet_public) return fail("this session has no peer ratchet key yet");
    const auto secret = platform::random_secret<KEY_BYTES>();
    session.send_chain_key = KOV_TRY(step_root_key(session.root_key, secret, *session.peer_ratchet_public));
    take_ratchet_secret(session, secret);
    session.previous_send_count = std::exchange(session.send_index, 0);
    session.needs_ratchet = false;
    return {};
}

CellKey step_receive_chain(ChatSession& session) {
    const ChainStep step = step_chain_key(*session.receive_chain_key);
    session.receive_chain_key = step.next;
    ++session.receive_index;
    return step.cell;
}

Result<void> skip_receive_chain(ChatSession& session, std::uint32_t target) {
    if (!session.receive_chain_key) return {};
    if (saturating_sub(target, session.receive_index) > MAX_SKIPPED_KEYS) {
        return fail("too many cells were lost in a row");
    }
    const auto sender = session.peer_ratchet_public.value_or(crypto::X25519PublicKey{});
    for (std::uint32_t index = session.receive_index; index < target; ++index) {
        session.skipped_keys.push_back({sender, index, step_receive_chain(session)});
    }
    while (session.skipped_keys.size() > MAX_SKIPPED_KEYS) session.skipped_keys.pop_front();
    return {};
}

Result<void> start_receive_chain(ChatSession& session, const CellHeader& header) {
    KOV_TRY(skip_receive_chain(session, header.previous_count));
    session.receive_chain_key = KOV_TRY(step_root_key(session.root_key, session.ratchet_secret, header.ratchet_public));
    session.peer_ratchet_public = header.ratchet_public;
    session.receive_index = 0;
    session.needs_ratchet = true;
    return {};
}

/// The session no longer holds the key afterwards.
Result<CellKey> take_cell_key(ChatSession& session, const CellHeader& header) {
    const auto skipped = std::ranges::find_if(session.skipped_keys, [&](const SkippedCellKey& key) {
        return key.ratchet_public == header.ratchet_public && key.index == header.index;
    });
    if (skipped != session.skipped_keys.end()) {
        CellKey key = skipped->key;
        session.skipped_keys.erase(skipped);
        return key;
    }
    if (session.peer_ratchet_public != header.ratchet_public) KOV_TRY(start_receive_chain(session, header));
    if (header.index < session.receive_index) return fail("this cell was already used");
    KOV_TRY(skip_receive_chain(session, header.index));
    if (!session.receive_chain_key) return fail("no receive chain");
    return step_receive_chain(session);
}

Bytes encode_header(const ChatSession& session) {
    Bytes header = concat(session.ratchet_public, le_bytes(session.previous_send_count), le_bytes(session.send_index),
                          le_bytes(session.epoch));
    header.resize(HEADER_BYTES);
    return header;
}

CellHeader decode_header(ByteView header) {
    ByteReader reader(header);
    return {*reader.take_array<KEY_BYTES>(), *reader.take_le<std::uint32_t>(), *reader.take_le<std::uint32_t>(),
            *reader.take_le<std::uint8_t>()};
}

SecretBytes encode_body(const MessagePart& part) {
    ensure(part.data.size() <= CELL_PART_BYTES, "part does not fit a cell");
    auto body =
        concat<SecretBytes>(le_bytes(std::to_underlying(part.kind)), le_bytes(part.id), le_bytes(part.index),
                            le_bytes(part.count), le_bytes(static_cast<std::uint16_t>(part.data.size())), part.data);
    body.resize(BODY_BYTES);
    return body;
}

Result<MessagePart> decode_body(ByteView body) {
    ByteReader reader(body);
    MessagePart part{MessageKind{*reader.take_le<std::uint8_t>()}, *reader.take_le<std::uint16_t>(),
                     *reader.take_le<std::uint8_t>(), *reader.take_le<std::uint8_t>()};
    const auto data = reader.take(*reader.take_le<std::uint16_t>());
    if (!data) return fail("cell length is wrong");
    append(part.data, *data);
    return part;
}

/// The window closes before a counter could wrap, so the lowest missing one always has room to rise.
std::vector<std::uint64_t> open_counters(const ChatSession& session) {
    std::vector<std::uint64_t> counters;
    const auto end = checked_add(session.receive_counter, TAG_WINDOW);
    for (std::uint64_t counter = session.receive_counter; end && counter < *end; ++counter) {
        if (!session.received_counters.contains(counter)) counters.push_back(counter);
    }
    return counters;
}

void record_counter(ChatSession& session, std::uint64_t counter) {
    session.received_counters.insert(counter);
    while (session.received_counters.erase(session.receive_counter) != 0) ++session.receive_counter;
}

}  // namespace

StartedSession start_chat_session(std::string_view peer) {
    const auto secret = platform::random_secret<KEY_BYTES>();
    ChatSession session = derive_session(peer, secret, true);
    const SessionInvite invite(concat<SecretBytes>(secret, session.ratchet_public));
    return {std::move(session), invite};
}

ChatSession accept_chat_session(std::string_view peer, const SessionInvite& invite) {
    ChatSession session = derive_session(peer, key_at(invite, 0), false);
    session.peer_ratchet_public = key_at(invite, 1).array();
    session.needs_ratchet = true;
    return session;
}

Result<SessionCell> seal_session_cell(ChatSession& session, const MessagePart& part) {
    if (session.needs_ratchet || !session.send_chain_key) KOV_TRY(start_send_chain(session));
    const ChainStep step = step_chain_key(*session.send_chain_key);
    const CellTag tag = cell_tag(session.send_tag_key, session.send_counter);
    const Bytes header = crypto::aead_seal(header_key(session.send_tag_key, session.send_counter), HEADER_NONCE, tag,
                                           encode_header(session));
    const crypto::AeadKey body_key = KOV_TRY(cell_body_key(session, session.epoch, step.cell));
    const Bytes body = crypto::aead_seal(body_key, step.cell.nonce, concat(header, tag), encode_body(part));

    session.send_chain_key = step.next;
    ++session.send_index;
    ++session.send_counter;
    return to_array<CELL_BYTES>(concat(bytes_of(CELL_MAGIC), tag, header, body));
}

std::optional<CellTag> session_cell_tag(ByteView bytes) {
    if (bytes.size() != CELL_BYTES || !starts_with(bytes, bytes_of(CELL_MAGIC))) return std::nullopt;
    return to_array<sizeof(CellTag)>(bytes.subspan(CELL_MAGIC.size(), sizeof(CellTag)));
}

std::vector<ExpectedCell> expected_cell_tags(const ChatSession& session) {
    std::vector<ExpectedCell> expected;
    for (const std::uint64_t counter : open_counters(session)) {
        expected.push_back({cell_tag(session.receive_tag_key, counter), counter});
    }
    return expected;
}

Result<MessagePart> open_message_part(ChatSession& session, ByteView cell) {
    const std::optional<CellTag> tag = session_cell_tag(cell);
    if (!tag) return fail("not a session cell");
    const std::vector<std::uint64_t> counters = open_counters(session);
    const auto counter = std::ranges::find_if(counters, [&](std::uint64_t candidate) {
        return constant_time_equal(cell_tag(session.receive_tag_key, candidate), *tag);
    });
    if (counter == counters.end()) return fail("cell is not for this session");

    const ByteView sealed_header = cell.subspan(HEADER_OFFSET, SEALED_HEADER_BYTES);
    const auto plain_header =
        crypto::aead_open(header_key(session.receive_tag_key, *counter), HEADER_NONCE, *tag, sealed_header);
    if (!plain_header) return fail("cell did not open");
    const CellHeader header = decode_header(*plain_header);

    ChatSession working = session;
    const CellKey key = KOV_TRY(take_cell_key(working, header));
    const crypto::AeadKey body_key = KOV_TRY(cell_body_key(working, header.epoch, key));
    const auto body = crypto::aead_open(body_key, key.nonce, concat(sealed_header, *tag),
                                        cell.subspan(HEADER_OFFSET + SEALED_HEADER_BYTES));
    if (!body) return fail("cell did not open");
    MessagePart part = KOV_TRY(decode_body(*body));
    record_counter(working, *counter);
    session = std::move(working);
    return part;
}

}  // namespace kov::wallet
