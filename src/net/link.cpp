#include "net/link.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "crypto/sha256.h"

namespace kov::net {
namespace {

using std::chrono::steady_clock;

constexpr uint8_t MORE_FOLLOWS = 0;
constexpr uint8_t LAST_RECORD = 1;

constexpr size_t LENGTH_BYTES = sizeof(uint32_t);
constexpr size_t MIN_SEALED_BYTES = sizeof LAST_RECORD + crypto::AEAD_TAG_BYTES;
constexpr size_t MAX_SEALED_BYTES = MIN_SEALED_BYTES + MAX_RECORD_DATA_BYTES;
constexpr uint64_t RECORDS_PER_KEY = 1'024;

/// How much passes in one call to the socket: few calls, and a buffer that stays in the processor's cache.
constexpr size_t BURST_BYTES = 16 * (LENGTH_BYTES + MAX_SEALED_BYTES);
/// The sender's buffer holds only sealed records, since it seals straight from the message. Twice the reader's burst
/// halves the calls to the socket and sends a little faster; larger buffers gained nothing more.
constexpr size_t SEND_BURST_BYTES = 2 * BURST_BYTES;
/// What is read ahead until a long message comes: most links only ever carry a few short messages.
constexpr size_t SHORT_READ_BYTES = 2'048;

/// The time that a message has earned by the part of it that has passed.
std::chrono::seconds grace_for(size_t bytes) {
    return std::chrono::seconds(bytes / MAX_RECORD_DATA_BYTES);
}

crypto::ChaChaNonce nonce_of(const LinkCipherState& state) {
    crypto::ChaChaNonce nonce{};
    copy_bytes(ByteSpan(nonce).last(sizeof state.counter), be_bytes(state.counter));
    return nonce;
}

/// A key that leaks late in a link's life does not open what went long before.
void ratchet_link_key(LinkCipherState& state) {
    if (++state.counter % RECORDS_PER_KEY == 0) {
        state.key = crypto::hkdf_sha256_expand_block(state.key, bytes_of("KOV-LINK/1/ratchet"));
    }
}

/// The next bytes of the stream, which last until the next call.
Result<ByteSpan> take_bytes(LinkSession& link, size_t count) {
    auto& [buffer, begin, end] = link.read_ahead;
    if (end - begin < count) {
        buffer.resize(std::max(buffer.size(), SHORT_READ_BYTES + count));
        copy_bytes(buffer, ByteView(buffer).subspan(begin, end - begin));
        end -= std::exchange(begin, 0);
    }
    while (end - begin < count) {
        const size_t got = KOV_TRY(prefixed(link.socket.read_some(ByteSpan(buffer).subspan(end)), "io"));
        if (got == 0) return fail("io: failed to fill whole buffer");
        end += got;
    }
    return ByteSpan(buffer).subspan(std::exchange(begin, begin + count), count);
}

/// Only the pages that a message reaches take up memory.
ByteSpan gathering_room(LinkSession& link, size_t size) {
    if (link.gathered.size() < size) link.gathered = platform::PageBuffer(size);
    return {static_cast<uint8_t*>(link.gathered.data()), size};
}

struct Record {
    uint8_t flag;
    ByteView data;
};

/// Opens the next record. Where `room` is long enough, it is opened into `room` with its data from the second byte
/// on, so that gathering copies nothing; the byte at its front is left as it was. Otherwise it is opened in place.
Result<Record> recv_record(LinkSession& link, ByteSpan room) {
    const auto length_field = to_array<LENGTH_BYTES>(KOV_TRY(take_bytes(link, LENGTH_BYTES)));
    const size_t length = load_be<uint32_t>(length_field);
    if (length < MIN_SEALED_BYTES || length > MAX_SEALED_BYTES) return fail("record size");

    const ByteSpan sealed = KOV_TRY(take_bytes(link, length));
    const size_t plain_size = length - crypto::AEAD_TAG_BYTES;
    if (room.size() >= plain_size) {
        const ByteSpan plain = room.first(plain_size);
        const uint8_t kept = plain.front();
        if (!crypto::aead_open_into(plain, link.recv.key, nonce_of(link.recv), length_field, sealed)) {
            return fail("record did not open");
        }
        ratchet_link_key(link.recv);
        return Record{std::exchange(plain.front(), kept), plain.subspan(1)};
    }
    const auto plain = crypto::aead_open_in_place(link.recv.key, nonce_of(link.recv), length_field, sealed);
    if (!plain) return fail("record did not open");
    ratchet_link_key(link.recv);
    return Record{plain->front(), plain->subspan(1)};
}

size_t record_bytes(size_t data_bytes) {
    return LENGTH_BYTES + MIN_SEALED_BYTES + data_bytes;
}

/// What a message takes on the wire: even an empty one is a record.
size_t stream_bytes(size_t message_bytes) {
    const size_t records = std::max<size_t>(1, div_ceil(message_bytes, MAX_RECORD_DATA_BYTES));
    return records * record_bytes(0) + message_bytes;
}

/// Fills `record`, which is `record_bytes()` long, and advances the state.
void seal_record_into(LinkCipherState& state, uint8_t flag, ByteView data, ByteSpan record) {
    const auto length_field = be_bytes(static_cast<uint32_t>(record.size() - LENGTH_BYTES));
    copy_bytes(record, length_field);
    crypto::aead_seal_joined(record.subspan(LENGTH_BYTES), state.key, nonce_of(state), length_field, ByteView(&flag, 1),
                             data);
    ratchet_link_key(state);
}

}  // namespace

void seal_link_record(LinkCipherState& state, uint8_t flag, ByteView data, Bytes& out) {
    out.resize(out.size() + record_bytes(data.size()));
    seal_record_into(state, flag, data, ByteSpan(out).last(record_bytes(data.size())));
}

Result<void> send_link_message(LinkSession& link, ByteView message) {
    if (message.size() > MAX_LINK_MESSAGE_BYTES) return fail("message too large");
    link.socket.set_write_timeout(link.write_limit);
    link.socket.set_deadline(steady_clock::now() + link.write_limit + grace_for(message.size()));

    Bytes& burst = link.sending;
    burst.resize(std::max(burst.size(), std::min(SEND_BURST_BYTES, stream_bytes(message.size()))));
    size_t filled = 0;
    for (bool is_last = false; !is_last;) {
        const ByteView data = message.first(std::min(message.size(), MAX_RECORD_DATA_BYTES));
        message = message.subspan(data.size());
        is_last = message.empty();
        const ByteSpan record = ByteSpan(burst).subspan(filled, record_bytes(data.size()));
        seal_record_into(link.send, is_last ? LAST_RECORD : MORE_FOLLOWS, data, record);
        filled += record.size();
        if (is_last || filled + record_bytes(MAX_RECORD_DATA_BYTES) > burst.size()) {
            KOV_TRY(prefixed(link.socket.write_all(ByteView(burst).first(filled)), "io"));
            filled = 0;
        }
    }
    return {};
}

Result<ByteView> recv_link_message(LinkSession& link, size_t keep_bytes) {
    const auto deadline = steady_clock::now() + link.read_limit;
    link.socket.set_read_timeout(link.read_limit);
    for (size_t received = 0;;) {
        link.socket.set_deadline(deadline + grace_for(received));
        // Past the first record, the flag of the next one may be opened over the last byte gathered.
        const bool opens_into_room = received > 0 && received <= keep_bytes;
        const ByteSpan landing = opens_into_room ? gathering_room(link, keep_bytes).subspan(received - 1) : ByteSpan();
        const auto [flag, data] = KOV_TRY(recv_record(link, landing));
        if (data.size() > MAX_LINK_MESSAGE_BYTES - received) return fail("message too large");
        if (flag != LAST_RECORD && flag != MORE_FOLLOWS) return fail("bad record flag");
        // No sender makes such a record, and a stream of them would never reach the size limit.
        if (flag == MORE_FOLLOWS && data.empty()) return fail("record size");

        const size_t offset = std::min(received, keep_bytes);
        const ByteView kept = data.first(std::min(data.size(), keep_bytes - offset));
        if (flag == LAST_RECORD && received == 0) return kept;
        const ByteSpan room = gathering_room(link, keep_bytes);
        if (kept.data() != room.data() + offset) copy_bytes(room.subspan(offset), kept);
        if (flag == LAST_RECORD) return room.first(offset + kept.size());
        received += data.size();
        if (keep_bytes > BURST_BYTES) link.read_ahead.buffer.resize(BURST_BYTES);
    }
}

}  // namespace kov::net
