// hostile_peer ADDRESS ATTACK COUNT
//
// Attacks a listener on this machine with all that a stranger can do who links like anybody and makes its own keys.
// COUNT scales the attack. It ends when the attack is over, whatever the listener made of it: judging that is up to
// the caller. The listener's chain must not be empty.

#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <thread>

#include "base/json/json.h"
#include "base/text.h"
#include "net/peer_link.h"
#include "net/peer_server.h"
#include "platform/process.h"
#include "support/blocks.h"
#include "support/fakes.h"
#include "support/mix_samples.h"
#include "support/results.h"

namespace kov::test {
namespace {

namespace msg = net::msg;
using namespace std::chrono_literals;
using net::LinkSession;

constexpr std::chrono::seconds PATIENCE{170};
/// What a block can take on beside its seal and its mint, in bytes that are two characters each.
constexpr std::size_t BALLAST_BYTES = (node::MAX_BLOCK_JSON_BYTES - 300'000) / 2;

/// `head`, then as many of `item` as a message has room for, then `tail`.
std::string largest(std::string head, std::string_view item, std::string_view tail) {
    while (head.size() + 2 * item.size() + tail.size() < net::MAX_LINK_MESSAGE_BYTES) head.append(item).push_back(',');
    return head.append(item).append(tail);
}

class Attacker {
public:
    Attacker(std::string address, std::uint64_t count) : address_(std::move(address)), count_(count) {}

    /// Connections that come and go, half of them without a handshake, and small requests without a pause.
    void flood() {
        on_threads(2 * net::MAX_PEER_SESSIONS, [&](std::size_t thread) {
            SeededRandom random(thread);
            for (std::uint64_t round = 0; round < count_; ++round) {
                if (auto socket = dial()) ignore_failure(socket->write_all(random.bytes(1 + round * 97 % 4'000)));
                auto peer = net::connect_peer(address_, PATIENCE);
                for (int i = 0; peer && i < 20; ++i) {
                    ignore_failure(net::send_peer_msg(peer->link, msg::GetTexts{{filled_with(std::uint8_t(i))}}));
                    ignore_failure(net::send_peer_msg(peer->link, msg::GetBlocks{1, 0}));
                }
            }
        });
    }

    /// A byte a second on every session, until the listener hangs up. With a COUNT of 0 it trickles the handshake, else
    /// a message after it.
    void trickle() {
        on_threads(net::MAX_PEER_SESSIONS, [&](std::size_t) {
            platform::TcpStream socket = count_ == 0 ? must(dial()) : link().socket;
            const std::uint32_t length = count_ == 0 ? 1'256 : 10'000;
            Bytes bytes = to_bytes(be_bytes(length));
            bytes.resize(length);
            for (std::size_t sent = 0; !socket.is_readable(); ++sent) {
                ensure(std::chrono::seconds(sent) < PATIENCE, "the listener never hung up");
                ignore_failure(socket.write_all({&bytes[sent], 1}));
                std::this_thread::sleep_for(1s);
            }
        });
    }

    /// On all sessions at once, the messages that unpack to the most, and then requests whose answers are never read.
    void largest_messages() {
        const std::string digest = json::to_compact(Bytes32{});
        types::Block block = blocks_from(1).front();
        block.authority_seal.clear();
        block.transactions.clear();
        const std::string texts[] = {
            largest(R"({"type":"Blocks","blocks":[)", json::to_compact(block), "]}"),
            largest(R"({"type":"Texts","items":[)", json::to_compact(types::SealedText{}), "]}"),
            largest(R"({"packs":[)", "[" + digest + ",[]]", R"(],"type":"TextPacks"})"),
            largest(R"({"type":"GetTexts","binds":[)", digest, "]}"),
            largest(R"({"type":"Cover","pad":"","unknown":[)", "[[]]", "]}"),
            largest(fmt::format(R"({{"type":"HsNewView","view":0,"validator":{},"sig_json":[)", digest), "0", "]}"),
        };
        std::vector<LinkSession> links;
        while (links.size() < net::MAX_PEER_SESSIONS) links.push_back(link());
        on_threads(links.size(), [&](std::size_t thread) {
            for (std::uint64_t round = 0; round < count_; ++round) {
                must(net::send_peer_json(links[thread], texts[(thread + round) % std::size(texts)]));
                wait_for_answers(links[thread]);
            }
            for (int i = 0; i < 20; ++i) must(net::send_peer_msg(links[thread], msg::GetBlocks{1, 0}));
        });
    }

    /// The listener's own blocks, spoiled in one way each and offered on its tip and beside it. Those that claim all
    /// the work in the world make it try their branch.
    void invalid_blocks() {
        const std::function<void(types::Block&)> spoilers[] = {
            [](types::Block&) {},
            [](types::Block& block) { block.work_bits = 100; },
            [](types::Block& block) { block.coinbase.front().value *= 2; },
            [](types::Block& block) { block.header.height = ~std::uint64_t{0}; },
            [](types::Block& block) { block.header.timestamp = ~std::uint64_t{0}; },
            [](types::Block& block) { block.transactions.push_back(block.transactions.front()); },
            [](types::Block& block) { block.texts.push_back(sample_text(1)); },
            [](types::Block& block) { block.sealer_revokes.push_back(filled_with<types::SovereignId>(1)); },
        };
        const types::Block tip = this->tip();
        LinkSession session = link();
        for (std::uint64_t round = 0; round < count_; ++round) {
            types::Block block = round % 3 == 0 ? tip : child_of(tip, round);
            spoilers[round % std::size(spoilers)](block);
            offer(session, block);
            offer(session, sealer(1).sealed(block)->block());
        }
    }

    /// A branch without end under the attacker's own seal, of the largest blocks. It hangs on nothing, so it is never
    /// tried and found out.
    void heavy_branch() {
        types::Block block = child_of(tip(), 0);
        block.transactions.front().zk_proof.resize(BALLAST_BYTES);
        grow_branch(std::move(block));
    }

    /// The same of small blocks, which turns the pool over.
    void long_branch() { grow_branch(child_of(tip(), 0)); }

    /// A genuine block of a live sealer under ever new ids, made large by white space in its seal.
    void respelled_blocks() {
        types::Block block = tip();
        block.authority_seal.resize(BALLAST_BYTES * 2 / 3, ' ');
        LinkSession session = link();
        for (std::uint64_t round = 0; round < count_; ++round) {
            block.authority_seal.push_back(' ');
            ensure(offer(session, block), "a respelled block was refused, so this attack tries nothing");
        }
    }

    /// Texts, packs and mix hops that nobody has asked for, in the hope that they reach the disk.
    void litter() {
        LinkSession session = link();
        const UnixTime until = platform::unix_now() + 3'600;
        for (std::uint32_t round = 0; round < count_; ++round) {
            const std::vector texts{sample_text(std::uint8_t(round))};
            must(net::send_peer_msg(session, msg::TextPacks{{{types::text_root_v2(texts), texts}}}));
            must(net::send_peer_msg(session, msg::Texts{texts}));
            must(net::send_peer_msg(session, msg::TrafficCaps{}));
            must(net::send_peer_msg(session,
                                    msg::MixDir{{mix_ad({.key = round % 4, .until = until, .seq = round + 1})}}));
            wait_for_answers(session);
        }
    }

private:
    static void on_threads(std::size_t count, const std::function<void(std::size_t)>& work) {
        std::vector<std::jthread> threads;
        while (threads.size() < count) threads.emplace_back(work, threads.size());
    }

    platform::IoResult<platform::TcpStream> dial() const { return platform::TcpStream::connect(address_, PATIENCE); }

    /// A session that has just ended may hold its slot a moment longer.
    LinkSession link() const {
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        auto peer = net::connect_peer(address_, PATIENCE);
        for (; !peer && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
            peer = net::connect_peer(address_, PATIENCE);
        }
        LinkSession session = must(std::move(peer)).link;
        session.write_limit = PATIENCE;
        return session;
    }

    /// Fails when the listener has hung up on what was sent, which then has not reached as deep as it was meant to.
    static void wait_for_answers(LinkSession& session) {
        must(net::send_peer_msg(session, msg::GetTrafficCaps{}));
        while (!std::holds_alternative<msg::TrafficCaps>(must(net::recv_peer_msg(session)))) {
        }
    }

    std::vector<types::Block> blocks_from(std::uint64_t height) const {
        LinkSession session = link();
        return must(net::ask_peer<msg::Blocks>(session, msg::GetBlocks{height, 1}, "no blocks")).blocks;
    }

    types::Block tip() const { return blocks_from(must(net::connect_peer(address_, PATIENCE)).height).at(0); }

    static types::Block child_of(const types::Block& parent, std::uint64_t nonce) {
        types::Block block = parent;
        block.header.parent_hash = types::block_id_hash(parent);
        block.header.height += 1;
        block.header.timestamp += 60;
        block.work_nonce = nonce;
        return block;
    }

    static bool offer(LinkSession& session, const types::Block& block) {
        return must(net::ask_peer<msg::Status>(session, msg::NewBlock{block}, "no answer to a block")).ok;
    }

    void grow_branch(types::Block block) {
        LinkSession session = link();
        block.header.parent_hash = {};
        for (std::uint64_t round = 0; round < count_; ++round) {
            const node::SharedBlock sealed = sealer(1).sealed(block);
            ensure(offer(session, sealed->block()), "a side block was refused, so this attack tries nothing");
            block.header.parent_hash = sealed->id();
            block.header.height += 1;
        }
    }

    const std::string address_;
    const std::uint64_t count_;
};

const std::map<std::string_view, void (Attacker::*)()> ATTACKS{
    {"flood", &Attacker::flood},
    {"trickle", &Attacker::trickle},
    {"largest-messages", &Attacker::largest_messages},
    {"invalid-blocks", &Attacker::invalid_blocks},
    {"heavy-branch", &Attacker::heavy_branch},
    {"long-branch", &Attacker::long_branch},
    {"respelled-blocks", &Attacker::respelled_blocks},
    {"litter", &Attacker::litter},
};

}  // namespace
}  // namespace kov::test

int main(int argc, char** argv) try {
    using namespace kov;
    platform::prepare_process();
    const std::vector<std::string> arguments = platform::process_arguments(argc, argv);
    ensure(platform::SocketAddress::parse(arguments.at(0)).value().is_loopback(), "it attacks only this machine");
    test::Attacker attacker(arguments[0], parse_unsigned<std::uint64_t>(arguments.at(2)).value());
    (attacker.*test::ATTACKS.at(arguments[1]))();
} catch (const std::exception& fault) {
    fmt::print(stderr, "hostile_peer: {}\n", fault.what());
    return 1;
}
