#include <algorithm>

#include "base/json/json.h"
#include "crypto/argon2.h"
#include "harness.h"
#include "platform/whole_file.h"
#include "support/chain_maker.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "yardsticks.h"

namespace kov::bench {
namespace {

using test::must;
using Blocks = std::span<const node::SharedBlock>;

constexpr std::size_t DAY_BLOCKS = 1'440;
constexpr std::size_t SHORT_CHAIN = 500;
constexpr std::size_t LONG_CHAIN = 5'100;
constexpr std::size_t LOW_HEIGHT = 100;
constexpr std::size_t HIGH_HEIGHT = 5'000;
/// Few enough that no fold falls among them at LOW_HEIGHT.
constexpr std::size_t APPENDS = 11;
constexpr int FRESH_RUNS = 5;
constexpr double MEMORY_ALLOWANCE = 100e6;

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

double median_of_runs(const std::function<double()>& run) {
    std::vector<double> seconds(FRESH_RUNS);
    std::ranges::generate(seconds, run);
    return median(seconds);
}

// A process verifies each block once, so every measurement needs a fresh one.
const Probe OPEN("open", [](const std::vector<std::string>& arguments) {
    std::optional<node::NodeState> node;
    return seconds_once([&] { node.emplace(must(node::open_node_in_folder(path_from_text(arguments[0])))); });
});

const Probe APPEND("append", [](const std::vector<std::string>& arguments) {
    const node::NodeState node = must(node::open_node_in_folder(path_from_text(arguments[0])));
    const std::string text = must(platform::read_text_file(path_from_text(arguments[1])));
    std::vector<double> seconds;
    for (types::Block& block : must(json::parse<std::vector<types::Block>>(std::string_view(text)))) {
        seconds.push_back(seconds_once([&] { must(node.chain_store->receive_block(std::move(block))); }));
    }
    return median(seconds);
});

/// A folder that holds the blocks and has been opened once.
struct ChainFolder {
    explicit ChainFolder(Blocks blocks) {
        test::write_chain(folder.path(), blocks);
        ensure(must(node::open_node_in_folder(folder.path())).ledger.height == blocks.size(), "the chain opens short");
    }

    std::string name() const { return path_text(folder.path()); }
    Path list() const { return folder / "blocks.json"; }
    double seconds_to_open() const {
        return median_of_runs([&] { return seconds_of_probe("open", {name()}); });
    }

    test::TempFolder folder;
};

double seconds_to_append(Blocks chain, std::size_t height) {
    const ChainFolder stored(chain.first(height));
    const test::TempFolder offered;
    test::write_chain(offered.path(), chain.subspan(height, APPENDS));
    const double seconds = seconds_of_probe("append", {stored.name(), path_text(offered / "blocks.json")});
    ensure(must(node::open_node_in_folder(stored.folder.path())).view.height() == height + APPENDS,
           "blocks are missing");
    return seconds;
}

void report_day(Blocks chain) {
    const ChainFolder day(chain.first(DAY_BLOCKS));
    const double parse = nlohmann_parse(must(platform::read_text_file(day.list())), 1);
    report_at_most("open 1,440 blocks / nlohmann-json parse", day.seconds_to_open(), parse, 1.0 / 6);
}

void report_long_chain(Blocks chain) {
    const ChainFolder whole(chain);
    const ChainFolder start(chain.first(SHORT_CHAIN));
    report_at_most("open, per block: 5,100 blocks / 500", whole.seconds_to_open() / LONG_CHAIN,
                   start.seconds_to_open() / SHORT_CHAIN, 1.3);
    const auto file_size = static_cast<double>(must(platform::file_info(whole.list())).size);
    report_at_most("peak memory opening 5,100 blocks / files + 100 MB", peak_memory_of_probe("open", {whole.name()}),
                   file_size + MEMORY_ALLOWANCE, 1, Unit::bytes);
}

void report_status() {
    const test::TempFolder folder;
    const auto status = [&] { return seconds_of_kov({"--data", path_text(folder.path()), "status"}); };
    status();
    const double stretch =
        seconds_per_call([] { DoNotOptimize(must(crypto::argon2id(bytes_of("pw"), {}))); }, FRESH_RUNS);
    report_at_most("status on a new folder, second run / Argon2id", median_of_runs(status), stretch, 0.5);
}

}  // namespace

void run_group() {
    report_status();
    test::BlockMaker maker{platform::unix_now() - (LONG_CHAIN + 1) * types::TARGET_BLOCK_SECS};
    while (maker.chain.height() < LONG_CHAIN) maker.mine();
    const Blocks chain = maker.chain.blocks();

    report_day(chain);
    report_long_chain(chain);
    report_at_most("admit and append: height 5,000 / height 100", seconds_to_append(chain, HIGH_HEIGHT),
                   seconds_to_append(chain, LOW_HEIGHT), 1.5);
}

}  // namespace kov::bench
