#include "net/handshake.h"

#include "base/hex.h"
#include "crypto/sha256.h"
#include "platform/random.h"

namespace kov::net {
namespace {

using platform::TcpStream;
using std::chrono::steady_clock;

constexpr std::chrono::seconds CONNECT_LIMIT{10};

constexpr size_t MAX_FRAME_BYTES = 16'384;
constexpr size_t MAGIC_BYTES = 8;
constexpr size_t NONCE_BYTES = 32;
constexpr size_t MAC_BYTES = 32;
constexpr size_t KEY_BYTES = crypto::XWING_PUBLIC_KEY_BYTES;
constexpr size_t CIPHERTEXT_BYTES = crypto::XWING_CIPHERTEXT_BYTES;
constexpr size_t BOX_BYTES = KEY_BYTES + crypto::AEAD_TAG_BYTES;

constexpr size_t HELLO_BYTES = MAGIC_BYTES + KEY_BYTES + NONCE_BYTES;
constexpr size_t REPLY_BYTES = CIPHERTEXT_BYTES + NONCE_BYTES + BOX_BYTES;
constexpr size_t REQUEST_BYTES = CIPHERTEXT_BYTES + BOX_BYTES;
constexpr size_t CONFIRMATION_BYTES = CIPHERTEXT_BYTES + MAC_BYTES;

constexpr std::string_view FIRST_SALT = "QEZ-TORM/4/velmox-dra";
constexpr std::string_view RESPONDER_BOX = "KOV-LINK/1/r1";
constexpr std::string_view INITIATOR_BOX = "KOV-LINK/1/i1";
constexpr std::string_view RESPONDER_FINISH = "KOV-LINK/1/fin r";
constexpr std::string_view INITIATOR_FINISH = "KOV-LINK/1/fin i";
constexpr std::string_view FINISH_MAC = "KOV-LINK/1/mac";
constexpr std::string_view INITIATOR_TRAFFIC = "KOV-LINK/1/i2r";
constexpr std::string_view RESPONDER_TRAFFIC = "KOV-LINK/1/r2i";

/// The transcript of what was exchanged and the chain of secrets agreed so far. Every key depends on all of both.
class KeySchedule {
public:
    void absorb(ByteView bytes) { transcript_.update(bytes); }

    /// Takes in one encapsulation: what was sent of it, and its secret.
    void mix(ByteView sent, const crypto::SharedSecret& secret) {
        absorb(sent);
        chain_key_ = crypto::hmac_sha256(chain_key_ ? ByteView(*chain_key_) : bytes_of(FIRST_SALT), secret);
    }

    Secret<32> key(std::string_view label) const { return expand(chain_key_.value(), label); }
    Secret<MAC_BYTES> confirm_mac(std::string_view label) const { return expand(key(label), FINISH_MAC); }

    /// Each key seals one box, so a fixed nonce is safe.
    Bytes seal_box(std::string_view label, ByteView public_key) {
        Bytes box = crypto::aead_seal(key(label), crypto::ChaChaNonce{}, transcript_.digest(), public_key);
        absorb(box);
        return box;
    }

    Result<SecretBytes> open_box(std::string_view label, ByteView box) {
        auto public_key = crypto::aead_open(key(label), crypto::ChaChaNonce{}, transcript_.digest(), box);
        if (!public_key) return fail("handshake record did not open");
        absorb(box);
        return *std::move(public_key);
    }

    Result<void> check_mac(std::string_view label, ByteView mac) const {
        if (!constant_time_equal(mac, confirm_mac(label))) return fail("the peer did not prove it holds its key");
        return {};
    }

private:
    Secret<32> expand(ByteView secret, std::string_view label) const {
        return crypto::hkdf_sha256_expand_block(secret, concat(bytes_of(label), transcript_.digest()));
    }

    crypto::Sha256 transcript_;
    std::optional<Secret<32>> chain_key_;
};

struct Agreement {
    LinkCipherState send;
    LinkCipherState recv;
    LinkId peer_id;
};

Result<void> write_handshake_frame(TcpStream& socket, ByteView body) {
    return prefixed(socket.write_all(concat(be_bytes(static_cast<uint32_t>(body.size())), body)), "io");
}

Result<Bytes> read_handshake_frame(TcpStream& socket) {
    ByteArray<sizeof(uint32_t)> length_field;
    KOV_TRY(prefixed(socket.read_exact(length_field), "io"));
    const size_t length = load_be<uint32_t>(length_field);
    if (length == 0 || length > MAX_FRAME_BYTES) return fail("handshake message size");
    Bytes body(length);
    KOV_TRY(prefixed(socket.read_exact(body), "io"));
    return body;
}

Result<Bytes> read_sized_frame(TcpStream& socket, size_t size, std::string_view name) {
    Bytes body = KOV_TRY(read_handshake_frame(socket));
    if (body.size() != size) return fail("link {} has the wrong size", name);
    return body;
}

Result<void> check_pin(const LinkId& shown, const LinkId& pin) {
    if (constant_time_equal(shown, pin)) return {};
    return fail("the key this peer shows ({}) is not the one saved for it ({}). Refused.", to_hex(shown), to_hex(pin));
}

Result<Agreement> initiate(TcpStream& socket, const LinkContext& context, const std::optional<LinkId>& pin) {
    KeySchedule keys;
    const auto ephemeral = crypto::xwing_keygen_from_seed(platform::random_secret<crypto::XWingSeed::size()>());
    const Bytes hello = concat(bytes_of(link_magic(context.net)), crypto::xwing_public_key(ephemeral),
                               platform::random_array<NONCE_BYTES>());
    KOV_TRY(write_handshake_frame(socket, hello));
    keys.absorb(hello);
    // Worked out while the responder makes its reply.
    const auto ephemeral_to_peer = crypto::xwing_random_ephemeral();

    const Bytes reply_frame = KOV_TRY(read_sized_frame(socket, REPLY_BYTES, "reply"));
    const ByteView reply = reply_frame;
    keys.mix(reply.first(REPLY_BYTES - BOX_BYTES),
             KOV_TRY(crypto::xwing_decapsulate(reply.first(CIPHERTEXT_BYTES), ephemeral)));
    const SecretBytes peer_key = KOV_TRY(keys.open_box(RESPONDER_BOX, reply.last(BOX_BYTES)));
    const LinkId peer_id = link_id_of_key(peer_key);
    if (pin) KOV_TRY(check_pin(peer_id, *pin));

    const auto to_peer = KOV_TRY(crypto::xwing_encapsulate(peer_key, ephemeral_to_peer));
    keys.mix(to_peer.ciphertext, to_peer.secret);
    const Bytes box = keys.seal_box(INITIATOR_BOX, context.identity.public_key);
    KOV_TRY(write_handshake_frame(socket, concat(to_peer.ciphertext, box)));

    const Bytes confirmation = KOV_TRY(read_sized_frame(socket, CONFIRMATION_BYTES, "confirmation"));
    const ByteView to_us = ByteView(confirmation).first(CIPHERTEXT_BYTES);
    const ByteView peer_mac = ByteView(confirmation).last(MAC_BYTES);
    keys.mix(to_us, KOV_TRY(crypto::xwing_decapsulate(to_us, context.identity.key)));
    KOV_TRY(keys.check_mac(RESPONDER_FINISH, peer_mac));
    keys.absorb(peer_mac);

    KOV_TRY(write_handshake_frame(socket, keys.confirm_mac(INITIATOR_FINISH)));
    return Agreement{{keys.key(INITIATOR_TRAFFIC)}, {keys.key(RESPONDER_TRAFFIC)}, peer_id};
}

Result<Agreement> respond(TcpStream& socket, const LinkContext& context, const LinkAllowList& allow) {
    KeySchedule keys;
    // Worked out while the initiator makes its key.
    const auto ephemeral_to_initiator = crypto::xwing_random_ephemeral();
    const Bytes hello = KOV_TRY(read_handshake_frame(socket));
    if (hello.size() != HELLO_BYTES || !starts_with(hello, bytes_of(link_magic(context.net)))) {
        return fail("not a KOV link");
    }
    keys.absorb(hello);

    const auto to_ephemeral =
        KOV_TRY(crypto::xwing_encapsulate(ByteView(hello).subspan(MAGIC_BYTES, KEY_BYTES), ephemeral_to_initiator));
    Bytes reply = concat(to_ephemeral.ciphertext, platform::random_array<NONCE_BYTES>());
    keys.mix(reply, to_ephemeral.secret);
    append(reply, keys.seal_box(RESPONDER_BOX, context.identity.public_key));
    KOV_TRY(write_handshake_frame(socket, reply));
    // And this one while it answers.
    const auto ephemeral_to_peer = crypto::xwing_random_ephemeral();

    const Bytes request = KOV_TRY(read_sized_frame(socket, REQUEST_BYTES, "request"));
    const ByteView to_us = ByteView(request).first(CIPHERTEXT_BYTES);
    keys.mix(to_us, KOV_TRY(crypto::xwing_decapsulate(to_us, context.identity.key)));
    const SecretBytes peer_key = KOV_TRY(keys.open_box(INITIATOR_BOX, ByteView(request).last(BOX_BYTES)));
    const LinkId peer_id = link_id_of_key(peer_key);
    if (!is_link_allowed(allow, peer_id)) return fail("this key may not open a link here");

    const auto to_peer = KOV_TRY(crypto::xwing_encapsulate(peer_key, ephemeral_to_peer));
    keys.mix(to_peer.ciphertext, to_peer.secret);
    const auto mac = keys.confirm_mac(RESPONDER_FINISH);
    keys.absorb(mac);
    KOV_TRY(write_handshake_frame(socket, concat(to_peer.ciphertext, mac)));

    KOV_TRY(keys.check_mac(INITIATOR_FINISH, KOV_TRY(read_handshake_frame(socket))));
    return Agreement{{keys.key(RESPONDER_TRAFFIC)}, {keys.key(INITIATOR_TRAFFIC)}, peer_id};
}

/// Another process may have pinned the address during the handshake, and then its pin holds.
Result<void> pin_first_contact(LinkPins& pins, std::string_view address, const LinkId& shown) {
    return check_pin(shown, KOV_TRY(pins.save_if_unpinned(address, shown)));
}

}  // namespace

Result<LinkSession> connect_link(std::string_view address, std::chrono::seconds read_limit, Unpinned unpinned,
                                 LinkContext& context, const std::stop_token& stop,
                                 std::chrono::milliseconds handshake_limit) {
    const auto addresses = KOV_TRY(platform::resolve_address(address));
    TcpStream socket = KOV_TRY(prefixed(TcpStream::connect(addresses.front(), CONNECT_LIMIT), "connect {}", address));

    const std::optional<LinkId> pin = context.pins.pinned_link_id(address);
    if (!pin && unpinned == Unpinned::Refuse) {
        return fail("pin {0} first. Compare the link id, then net-link --peer {0} --id <id>", address);
    }
    socket.set_deadline(steady_clock::now() + handshake_limit);
    const Agreement agreed = KOV_TRY([&] {
        const std::stop_callback on_stop(stop, [&] { socket.shut_down(); });
        return prefixed(initiate(socket, context, pin), "link");
    }());
    if (!pin && unpinned == Unpinned::Pin) {
        KOV_TRY(prefixed(pin_first_contact(context.pins, address, agreed.peer_id), "link"));
    }
    return LinkSession{std::move(socket), agreed.send, agreed.recv, agreed.peer_id,
                       read_limit.count() > 0 ? read_limit : LINK_READ_LIMIT};
}

Result<LinkSession> accept_link(TcpStream socket, const LinkContext& context, const LinkAllowList& allow,
                                const std::stop_token& stop, std::chrono::milliseconds limit) {
    socket.set_deadline(steady_clock::now() + limit);
    const Agreement agreed = KOV_TRY([&] {
        const std::stop_callback on_stop(stop, [&] { socket.shut_down(); });
        return respond(socket, context, allow);
    }());
    return LinkSession{std::move(socket), agreed.send, agreed.recv, agreed.peer_id};
}

}  // namespace kov::net
