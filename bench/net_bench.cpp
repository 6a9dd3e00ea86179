#include <algorithm>
#include <thread>

#include "crypto/aead.h"
#include "harness.h"
#include "net/peer_link.h"
#include "net/sync.h"
#include "platform/random.h"
#include "platform/whole_file.h"
#include "support/chain_maker.h"
#include "support/loopback.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "yardsticks.h"

namespace kov::bench {
namespace {

using namespace std::chrono_literals;
using test::must;
using Blocks = std::span<const node::SharedBlock>;

constexpr size_t SYNC_BLOCKS = 1'000;
constexpr size_t SHORT_CHAIN = 500;
constexpr size_t LONG_CHAIN = 5'100;
constexpr size_t LOW_HEIGHT = 100;
constexpr size_t HIGH_HEIGHT = 5'000;
constexpr size_t BYTES_PER_ROUND = 64 << 20;
constexpr size_t THROUGHPUT_ROUNDS = 21;
constexpr size_t SYNC_RUNS = 3;

/// The link and the cipher take turns, so that both meet the same machine. The round with the median ratio is shown.
void report_throughput(std::string_view what, size_t message_bytes) {
    const Bytes message(message_bytes, 7);
    const size_t messages = BYTES_PER_ROUND / message_bytes;
    test::LinkPair link = test::linked_pair();
    const auto over_link = [&] {
        const std::jthread sender([&] {
            for (size_t i = 0; i < messages; ++i) must(net::send_link_message(link.caller, message));
        });
        for (size_t i = 0; i < messages; ++i) DoNotOptimize(must(net::recv_link_message(link.answerer)));
    };

    const crypto::AeadKey key = platform::random_secret<32>();
    const ByteView data = ByteView(message).first(net::MAX_RECORD_DATA_BYTES);
    Bytes sealed(data.size() + crypto::AEAD_TAG_BYTES);
    const auto seal_record = [&] { crypto::aead_seal_into(sealed, key, crypto::ChaChaNonce{}, {}, data); };

    constexpr double RECORDS = BYTES_PER_ROUND / net::MAX_RECORD_DATA_BYTES;
    std::vector<std::pair<double, double>> rounds(THROUGHPUT_ROUNDS);
    for (auto& round : rounds) round = {seconds_once(over_link) / RECORDS, seconds_per_call(seal_record, 5)};
    std::ranges::sort(rounds, {}, [](const auto& round) { return round.first / round.second; });
    const auto [linked, bare] = rounds[THROUGHPUT_ROUNDS / 2];
    report_faster_by(what, linked, bare, 0.6);
}

/// One passing key and three encapsulations, each made and opened. The hashes and the two boxes are left out.
double seconds_of_handshake_cryptography() {
    const net::LinkIdentity identity = net::random_link_identity();
    return seconds_per_call([&] {
        DoNotOptimize(crypto::xwing_keygen_from_seed(platform::random_secret<32>()));
        for (int i = 0; i < 3; ++i) {
            const auto sent = must(crypto::xwing_encapsulate_random(identity.public_key));
            DoNotOptimize(must(crypto::xwing_decapsulate(sent.ciphertext, identity.key)));
        }
    });
}

/// A folder that holds the blocks, and its listener.
struct Seed {
    explicit Seed(Blocks blocks) : height(blocks.size()) {
        test::write_chain(folder.path(), blocks);
        ensure(store.tip_height() == height, "the chain opens short");
    }

    /// From the first packet to the listener's greeting, which shows that both sides have finished.
    double seconds_to_greet() const {
        net::LinkContext caller;
        return seconds_per_call(
            [&] { ensure(must(net::connect_peer(listener.address(), 60s, caller)).height == height, "wrong height"); });
    }

    double seconds_to_sync() const {
        std::vector<double> seconds(SYNC_RUNS);
        std::ranges::generate(seconds, [&] { return seconds_of_probe("sync", {listener.address()}); });
        std::ranges::sort(seconds);
        return seconds[SYNC_RUNS / 2];
    }

    const size_t height;
    const test::TempFolder folder;
    node::ChainStore store{folder.path(), types::ChainNet::Lab, platform::system_clock()};
    const test::Loopback listener{net::PeerService{.store = store}};
};

// A process verifies each block once, so every sync needs a fresh one.
const Probe SYNC("sync", [](const std::vector<std::string>& arguments) {
    const test::TempFolder folder;
    const node::NodeState node = must(node::open_node_in_folder(folder.path()));
    return seconds_once([&] {
        const net::SyncOutcome outcome = must(net::sync_chain_from_seed(arguments[0], 0, *node.chain_store));
        ensure(outcome.local_tip == outcome.seed_height && outcome.local_tip > 0, "the sync fell short");
    });
});

void report_sync(Blocks chain) {
    const Seed seed(chain.first(SYNC_BLOCKS));
    const double parse = nlohmann_parse(must(platform::read_text_file(seed.folder / "blocks.json")), 1);
    report_at_most("sync 1,000 blocks / nlohmann-json parse", seed.seconds_to_sync(), parse, 1.5);
}

}  // namespace

void run_group() {
    report_throughput("link, per record of 1 MiB messages / bare cipher", 1 << 20);
    report_throughput("link, per record of 8 MiB messages / bare cipher", net::MAX_LINK_MESSAGE_BYTES);
    report_at_most("connect, handshake and Hello / bare cryptography", Seed({}).seconds_to_greet(),
                   seconds_of_handshake_cryptography(), 2);

    test::BlockMaker maker{platform::unix_now() - (LONG_CHAIN + 1) * types::TARGET_BLOCK_SECS};
    while (maker.chain.height() < SYNC_BLOCKS) maker.mine();
    report_sync(maker.chain.blocks());

    while (maker.chain.height() < LONG_CHAIN) maker.mine();
    const Blocks chain = maker.chain.blocks();
    report_at_most("sync, per block and folds included: 5,100 blocks / 500", Seed(chain).seconds_to_sync() / LONG_CHAIN,
                   Seed(chain.first(SHORT_CHAIN)).seconds_to_sync() / SHORT_CHAIN, 1.5);
    report_at_most("Hello: height 5,000 / height 100", Seed(chain.first(HIGH_HEIGHT)).seconds_to_greet(),
                   Seed(chain.first(LOW_HEIGHT)).seconds_to_greet(), 2);
}

}  // namespace kov::bench
