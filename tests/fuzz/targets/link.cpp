// The handshake through a relay that edits it, and the records of a link whose peer holds the key.

#include "net/link.h"

#include <future>
#include <thread>

#include "fuzz/input.h"
#include "fuzz/loopback.h"
#include "fuzz/target.h"
#include "net/handshake.h"

namespace kov::fuzz {
namespace {

using platform::TcpStream;
using test::must;

constexpr size_t FRAMES = 5;
constexpr size_t LENGTH_BYTES = 4;
/// An edit aims at a frame, or at the key that one end shows inside its sealed box.
constexpr size_t CALLER_KEY = FRAMES;
constexpr size_t CALLED_KEY = FRAMES + 1;
constexpr size_t AIMS = FRAMES + 2;

/// Applies those edits of the input that have this aim, and tells whether the bytes no longer begin as they did.
bool tamper(Bytes& bytes, size_t aim, ByteView edits) {
    const Bytes original = bytes;
    Bytes unused;
    for (Input input(edits); !input.at_end();) apply_edit(input.byte() % AIMS == aim ? bytes : unused, input);
    return !starts_with(bytes, original);
}

/// Gives the number of frames that passed before the first changed one.
size_t relay(TcpStream caller, TcpStream called, ByteView edits) {
    size_t unchanged = 0;
    for (size_t index = 0; index < FRAMES; ++index) {
        TcpStream& from = index % 2 == 0 ? caller : called;
        TcpStream& to = index % 2 == 0 ? called : caller;
        Bytes frame(LENGTH_BYTES);
        if (!from.read_exact(frame)) break;
        frame.resize(LENGTH_BYTES + load_be<uint32_t>(frame));
        must(from.read_exact(ByteSpan(frame).subspan(LENGTH_BYTES)));
        if (!tamper(frame, index, edits) && unchanged == index) ++unchanged;
        ignore_failure(to.write_all(frame));
        // The reader would wait for the rest, or for the rest of what it takes for the next frame.
        if (frame.size() < LENGTH_BYTES || load_be<uint32_t>(frame) != frame.size() - LENGTH_BYTES) break;
    }
    return unchanged;
}

bool shake_hands(ByteView edits) {
    static const net::LinkIdentity identities[] = {must(net::link_identity_from_key(Bytes32{1})),
                                                   must(net::link_identity_from_key(Bytes32{2}))};
    net::LinkContext caller{identities[0]};
    net::LinkContext called{identities[1]};
    for (const auto& [context, aim] : {std::pair(&caller, CALLER_KEY), std::pair(&called, CALLED_KEY)}) {
        Bytes key = to_bytes(context->identity.public_key);
        tamper(key, aim, edits);
        key.resize(crypto::XWING_PUBLIC_KEY_BYTES);
        copy_bytes(context->identity.public_key, key);
    }
    const bool keys_are_held = caller.identity.public_key == identities[0].public_key &&
                               called.identity.public_key == identities[1].public_key;

    Connection onward;
    const std::string address = loopback_listener().local_address().text();
    auto calling = std::async(std::launch::async,
                              [&] { return net::connect_link(address, PATIENCE, net::Unpinned::Allow, caller); });
    auto accepting = std::async(std::launch::async,
                                [&] { return net::accept_link(std::move(onward.called), called, {}, {}, PATIENCE); });
    const size_t unchanged = relay(accept_one(), std::move(onward.caller), edits);
    const auto made = calling.get();
    const auto accepted = accepting.get();

    ensure(!made || (keys_are_held && unchanged >= FRAMES - 1), "the caller accepts a changed handshake");
    ensure(!accepted || (keys_are_held && unchanged == FRAMES), "the listener accepts a changed handshake");
    if (!made || !accepted) return false;
    ensure(made->send.key == accepted->recv.key && made->recv.key == accepted->send.key &&
               made->peer_id == called.identity.id && accepted->peer_id == caller.identity.id,
           "the two ends of a link disagree");
    return true;
}

Seeds handshake_seeds() {
    Seeds seeds;
    for (size_t aim = 0; aim < AIMS; ++aim) seeds.push_back(tagged(aim, tagged(Edit::Flip, Bytes{3, 0, 0, 0, 0})));
    return seeds;
}

struct Stream {
    Bytes bytes;
    /// What its records say, whether or not a reader should take them.
    std::vector<Bytes> messages{Bytes{}};
};

/// Groups of a flag, a size and a number of records, and then edits to the sealed bytes.
Stream seal_stream(Input input, net::LinkCipherState state) {
    constexpr size_t MAX_STREAM_BYTES = net::MAX_LINK_MESSAGE_BYTES + 100'000;
    constexpr size_t LONG_GROUP = 77;
    Stream stream;
    for (size_t groups = input.byte() % 8; groups > 0; --groups) {
        const uint8_t flag = input.byte();
        const Bytes data(input.number(2) % (net::MAX_RECORD_DATA_BYTES + 3), static_cast<uint8_t>(groups));
        // Few groups are long, because those that reach the largest message are slow.
        const size_t choice = input.number(2);
        size_t count = choice >> 8 == LONG_GROUP ? 400 + choice % 256 : choice % 4;
        for (; count > 0 && stream.bytes.size() < MAX_STREAM_BYTES; --count) {
            net::seal_link_record(state, flag, data, stream.bytes);
            stream.messages.back().insert(stream.messages.back().end(), data.begin(), data.end());
            if (flag == 1) stream.messages.emplace_back();
        }
    }
    stream.messages.pop_back();
    stream.bytes = edited(std::move(stream.bytes), input.take_rest());
    return stream;
}

/// Small enough to wait in the sockets' buffers.
void check_echo(ByteView message) {
    static Connection connection;
    static net::LinkSession sender{std::move(connection.caller)};
    static net::LinkSession receiver{std::move(connection.called)};
    if (message.size() > 2 * net::MAX_RECORD_DATA_BYTES) return;
    must(net::send_link_message(sender, message));
    ensure(bytes_equal(must(net::recv_link_message(receiver)), message), "a message reads back differently");
}

bool read_records(ByteView bytes) {
    Input input(bytes);
    const net::LinkCipherState state{.counter = input.number(2)};
    const Stream stream = seal_stream(input, state);

    Connection connection;
    const std::jthread writing([&stream, socket = std::move(connection.called)]() mutable {
        ignore_failure(socket.write_all(stream.bytes));
        socket.shut_down();
    });
    net::LinkSession link{std::move(connection.caller), {}, state};
    size_t count = 0;
    while (const auto message = net::recv_link_message(link)) {
        ensure(count < stream.messages.size() && bytes_equal(*message, stream.messages[count]),
               "a message was never sent");
        ensure(message->size() <= net::MAX_LINK_MESSAGE_BYTES, "a message is too large");
        if (count++ == 0) check_echo(*message);
    }
    return count > 0;
}

Seeds record_seeds() {
    return {{0, 0, 1, 1, 5, 0, 2, 0},
            {255, 3, 2, 0, 0, 64, 1, 0, 1, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0},
            {0, 0, 2, 0, 0, 64, 112, 77, 1, 0, 0, 1, 0}};
}

}  // namespace

extern const Target HANDSHAKE{"handshake", shake_hands, handshake_seeds, 96};
extern const Target LINK_RECORDS{"link_records", read_records, record_seeds, 96};

}  // namespace kov::fuzz
