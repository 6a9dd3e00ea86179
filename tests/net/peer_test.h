#pragma once

#include <gtest/gtest.h>

#include "net/peer_link.h"
#include "node/chain_store.h"
#include "support/blocks.h"
#include "support/fakes.h"
#include "support/loopback.h"
#include "support/results.h"
#include "support/temp_folder.h"

namespace kov::net {

using namespace std::chrono_literals;
using test::must;
using test::outcome;

/// A folder's chain store, and the node's side of its links.
struct TestNode {
    /// Stores the blocks of `chain` from that height up.
    void take(const node::ChainView& chain, uint64_t from = 1) {
        for (const node::SharedBlock& block : chain.blocks().subspan(from - 1))
            must(store.receive_block(block->block()));
    }

    types::BlockId tip_id() { return store.blocks_from_height(store.tip_height(), 1).at(0)->id(); }

    const test::TempFolder folder{};
    const test::FakeClock clock{test::FAR_FUTURE};
    node::ChainStore store{folder.path(), types::ChainNet::Lab, clock};
    LinkContext context{};
};

inline node::ChainView with_mined(node::ChainView chain, size_t count, uint8_t miner = 1) {
    for (size_t i = 0; i < count; ++i) {
        test::extend(chain, test::next_mined_block(chain, test::sealer(1), filled_with(miner)), test::sealer(1));
    }
    return chain;
}

inline node::ChainView with_empty(node::ChainView chain, size_t count) {
    for (size_t i = 0; i < count; ++i) test::extend(chain, test::next_text_block(chain), test::sealer(1));
    return chain;
}

inline node::ChainView first_blocks(node::ChainView chain, uint64_t count) {
    chain.rewind(count);
    return chain;
}

/// Fifteen blocks, made once.
inline const node::ChainView& main_chain() {
    static const node::ChainView chain = with_empty(with_mined({}, 1), 14);
    return chain;
}

/// A seed with a real listener, and a node that calls it.
class PeerTest : public testing::Test {
protected:
    PeerConnection connect() { return must(connect_peer(address, 60s, local.context)); }

    TestNode seed;
    TestNode local;
    SharedHsInbox inbox;
    const test::Loopback listener{PeerService{.store = seed.store, .inbox = &inbox, .context = seed.context}};
    const std::string address = listener.address();
};

/// A listener that greets with `greeting`, and answers each message as `script` says; with nothing, it hangs up.
class ScriptedPeer {
public:
    using Script = std::function<std::optional<PeerMsg>(const PeerMsg& request)>;

    ScriptedPeer(PeerMsg greeting, Script script)
        : listener_([=, this](platform::TcpStream socket, const std::stop_token& stop) {
              LinkSession link = must(accept_link(std::move(socket), context_, {}, stop));
              for (std::optional answer = greeting; answer && send_peer_msg(link, *answer);) {
                  const auto request = recv_peer_msg(link);
                  answer = request ? script(*request) : std::nullopt;
              }
          }) {}

    std::string address() const { return listener_.address(); }

private:
    const LinkContext context_;
    const test::Loopback listener_;
};

}  // namespace kov::net
