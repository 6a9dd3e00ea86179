#include "net/peer_link.h"

#include "base/utf8.h"
#include "net/handshake.h"

namespace kov::net {
namespace {

bool names_this_machine(std::string_view address) {
    std::string_view host = address.substr(0, address.rfind(':'));
    while (host.starts_with('[') || host.starts_with(']')) host.remove_prefix(1);
    while (host.ends_with('[') || host.ends_with(']')) host.remove_suffix(1);
    return host == "::1" || host == "127.0.0.1" || host == "localhost";
}

}  // namespace

Error link_error(const Error& failure) {
    return node::io_error("link: " + failure.message());
}

Result<void> send_peer_msg(LinkSession& link, const PeerMsg& message) {
    return send_peer_json(link, peer_msg_to_json(message));
}

Result<void> send_peer_json(LinkSession& link, std::string_view message) {
    const auto sent = send_link_message(link, bytes_of(message));
    if (!sent) return fail(link_error(sent.error()));
    return {};
}

Result<PeerMsg> recv_peer_msg(LinkSession& link) {
    const auto bytes = recv_link_message(link);
    if (!bytes) return fail(link_error(bytes.error()));
    auto message = peer_msg_from_json_bytes(*bytes);
    // The reader's refusals quote what they met.
    if (!message) return fail(node::format_error(printable(message.error().message())));
    return message;
}

Result<void> check_hello(const msg::Hello& hello, const LinkContext& context) {
    if (hello.net != context.net) return fail(node::io_error("peer net does not match this node"));
    return {};
}

Result<PeerConnection> connect_peer(std::string_view address, std::chrono::seconds read_limit, LinkContext& context) {
    auto link =
        connect_link(address, read_limit, names_this_machine(address) ? Unpinned::Pin : Unpinned::Refuse, context);
    if (!link) return fail(node::io_error(link.error().message()));
    const auto hello = KOV_TRY(recv_answer<msg::Hello>(*link, "seed did not say its height"));
    KOV_TRY(check_hello(hello, context));
    return PeerConnection{*std::move(link), hello.height};
}

}  // namespace kov::net
