#include "net/mix/packet.h"

#include "base/utf8.h"
#include "platform/random.h"

namespace kov::net {
namespace {

constexpr std::string_view KEY_SALT = "WUT-DAF/8";
constexpr std::string_view SLOT_LABEL = "WUT-DAF/8/slot";

/// Every key here enciphers one thing only.
constexpr crypto::ChaChaNonce ZERO_NONCE{};

constexpr size_t CIPHERTEXT_BYTES = crypto::XWING_CIPHERTEXT_BYTES;
constexpr size_t RECORD_BYTES = 72;
constexpr size_t SEALED_RECORD_BYTES = RECORD_BYTES + crypto::AEAD_TAG_BYTES;
static_assert(CIPHERTEXT_BYTES + SEALED_RECORD_BYTES == MIX_SLOT_BYTES);

constexpr size_t ADDRESS_AT = 1;
constexpr size_t HOLD_AT = ADDRESS_AT + MAX_MIX_ADDRESS_BYTES;
constexpr size_t EXIT_FLAG_AT = HOLD_AT + sizeof(MixHold::rep);

constexpr size_t LEFT_BYTES = 32;

MixHopKeys derive_mix_hop_keys(const crypto::SharedSecret& secret, const crypto::Sha256Digest& ciphertext_hash) {
    const Secret<32> root = crypto::hmac_sha256(bytes_of(KEY_SALT), secret);
    const auto key = [&](std::string_view label) {
        return crypto::hkdf_sha256_expand_block(root, concat(bytes_of(label), ciphertext_hash));
    };
    return {key("slot"), key("hdr"), {key("w0"), key("w1"), key("w2"), key("w3")}};
}

void xor_into(ByteSpan target, ByteView source) {
    for (size_t i = 0; i < source.size(); ++i) target[i] ^= source[i];
}

/// A round of the wide-block cipher, in which each half of the payload in turn masks the other. It undoes itself.
void apply_round(const MixHopKeys& keys, size_t round, ByteSpan payload) {
    const ByteSpan left = payload.first(LEFT_BYTES);
    const ByteSpan right = payload.subspan(LEFT_BYTES);
    if (round % 2 == 0) {
        crypto::AeadKey stream_key = keys.rounds[round];
        xor_into(stream_key, left);
        crypto::chacha20_xor(stream_key, ZERO_NONCE, right);
    } else {
        xor_into(left, crypto::hmac_sha256(keys.rounds[round], right));
    }
}

ByteArray<RECORD_BYTES> write_record(const MixRouteRecord& record) {
    ByteArray<RECORD_BYTES> bytes{static_cast<uint8_t>(record.next_address.size())};
    copy_bytes(ByteSpan(bytes).subspan(ADDRESS_AT, MAX_MIX_ADDRESS_BYTES), bytes_of(record.next_address));
    copy_bytes(ByteSpan(bytes).subspan(HOLD_AT), be_bytes(record.hold.count()));
    bytes[EXIT_FLAG_AT] = record.is_exit ? 1 : 0;
    return bytes;
}

Result<MixRouteRecord> read_record(ByteView bytes) {
    const size_t length = bytes.front();
    if (length > MAX_MIX_ADDRESS_BYTES) return fail("route address");
    const std::string_view address = text_of(bytes.subspan(ADDRESS_AT, length));
    if (!is_utf8(address)) return fail("route address");
    return MixRouteRecord{std::string(address), MixHold(load_be<MixHold::rep>(bytes.subspan(HOLD_AT))),
                          bytes[EXIT_FLAG_AT] == 1};
}

Result<MixHopKeys> seal_slot(ByteSpan slot, const MixHop& hop, const MixRouteRecord& record) {
    const auto encapsulation = KOV_TRY(crypto::xwing_encapsulate_random(hop.pk));
    KOV_TRY(check_mix_address(record.next_address));
    MixHopKeys keys = derive_mix_hop_keys(encapsulation.secret, crypto::sha256(encapsulation.ciphertext));
    copy_bytes(slot, encapsulation.ciphertext);
    crypto::aead_seal_into(slot.last(SEALED_RECORD_BYTES), keys.slot, ZERO_NONCE, bytes_of(SLOT_LABEL),
                           write_record(record));
    return keys;
}

}  // namespace

Result<MixPacket> build_mix_packet(const MixRoute& route, const MixHolds& holds, const MixCell& cell) {
    MixPacket packet;
    const ByteSpan header = ByteSpan(packet).first(MIX_HEADER_BYTES);
    const ByteSpan payload = ByteSpan(packet).last(MIX_CELL_BYTES);

    std::array<MixHopKeys, MIX_ROUTE_HOPS> keys;
    for (size_t hop = 0; hop < MIX_ROUTE_HOPS; ++hop) {
        const bool is_exit = hop + 1 == MIX_ROUTE_HOPS;
        const MixRouteRecord record{is_exit ? "" : route[hop + 1].addr, holds[hop], is_exit};
        keys[hop] = KOV_TRY(seal_slot(header.subspan(hop * MIX_SLOT_BYTES, MIX_SLOT_BYTES), route[hop], record));
    }

    copy_bytes(payload, cell);
    for (size_t hop = MIX_ROUTE_HOPS; hop-- > 0;) {
        crypto::chacha20_xor(keys[hop].header, ZERO_NONCE, header.subspan((hop + 1) * MIX_SLOT_BYTES));
        for (size_t round = 0; round < keys[hop].rounds.size(); ++round) apply_round(keys[hop], round, payload);
    }
    return packet;
}

Result<OpenedMixSlot> open_mix_slot(const MixKeyRing& ring, const MixPacket& packet) {
    const ByteView ciphertext = ByteView(packet).first(CIPHERTEXT_BYTES);
    const ByteView sealed_record = ByteView(packet).subspan(CIPHERTEXT_BYTES, SEALED_RECORD_BYTES);
    const crypto::Sha256Digest tag = crypto::sha256(ciphertext);
    for (const crypto::XWingKeyMaterial& key : ring.keys) {
        const auto secret = crypto::xwing_decapsulate(ciphertext, key);
        if (!secret) continue;
        const MixHopKeys keys = derive_mix_hop_keys(*secret, tag);
        if (const auto record = crypto::aead_open(keys.slot, ZERO_NONCE, bytes_of(SLOT_LABEL), sealed_record)) {
            MixRouteRecord route = KOV_TRY(read_record(*record));
            return OpenedMixSlot{keys, std::move(route), tag};
        }
    }
    return fail("not for this hop or damaged");
}

MixCell peel_mix_payload(const MixHopKeys& keys, const MixPacket& packet) {
    MixCell payload = to_array<MIX_CELL_BYTES>(ByteView(packet).last(MIX_CELL_BYTES));
    for (size_t round = keys.rounds.size(); round-- > 0;) apply_round(keys, round, payload);
    return payload;
}

MixPacket next_mix_packet(const MixHopKeys& keys, const MixPacket& packet) {
    MixPacket next;
    const ByteSpan header = ByteSpan(next).first(MIX_HEADER_BYTES);
    copy_bytes(header, ByteView(packet).subspan(MIX_SLOT_BYTES, MIX_HEADER_BYTES - MIX_SLOT_BYTES));
    platform::random_fill(header.last(MIX_SLOT_BYTES));
    crypto::chacha20_xor(keys.header, ZERO_NONCE, header);
    copy_bytes(ByteSpan(next).last(MIX_CELL_BYTES), peel_mix_payload(keys, packet));
    return next;
}

}  // namespace kov::net
