// A data folder with one of its files replaced: the first byte says which.

#include "base/hex.h"
#include "base/json/json.h"
#include "fuzz/forger.h"
#include "fuzz/input.h"
#include "miner/config.h"
#include "miner/economy.h"
#include "net/link_context.h"
#include "node/governance/media_fees.h"
#include "node/governance/traffic_schedule.h"
#include "node/node_files.h"
#include "node/text_bodies.h"
#include "support/blocks.h"
#include "support/folder_files.h"
#include "wallet/mesh.h"
#include "wallet/rails.h"

namespace kov::fuzz {
namespace {

using test::must;

struct FolderFile {
    std::string name;
    /// Empty for a file that the base folder has.
    std::string sample{};
};

const std::vector<FolderFile>& files() {
    static const std::vector<FolderFile> files = [] {
        const types::SealedText text = test::sample_text(2);
        const types::Block& with_pack = base_chain().blocks()[1]->block();
        const std::string id = to_hex(text.bind);
        types::Tx spend = base_chain().tip()->block().transactions.front();
        spend.inputs.emplace_back();
        spend.outputs.push_back(spend.outputs.front());
        const types::SovereignId stamp = test::sealer(1).id();
        return std::vector<FolderFile>{
            {"ledger.json"},
            {"authority.json"},
            {"chain-net.json"},
            {"store-role.json"},
            {fmt::format("texts/01/01/{}.json", to_hex(test::sample_text(1).bind))},
            {fmt::format("texts/packs/{}.json", to_hex(with_pack.text_packs.back())),
             json::to_compact(std::vector{types::sealed_text_without_body(test::sample_text(3))})},
            {"text.json", json::to_compact(std::vector{text})},
            {"tombs.json", json::to_compact(std::vector{test::sample_text(1).bind})},
            {"mempool.json", json::to_compact(std::vector{spend})},
            {"pending-text.json", json::to_compact(std::vector{test::sample_text(4)})},
            {"pending-sealers.json", json::to_compact(std::vector{types::SealerAdd{}})},
            {"traffic-caps.json", json::to_compact(types::TrafficSchedule{.authority_id = stamp, .pending = {{}}})},
            {"media-fees.json", json::to_compact(types::MediaFeeSchedule{.authority_id = stamp, .pending = {{}}})},
            {"miner.json", json::to_compact(types::MinerConfig{})},
            {"economy.json", json::to_compact(types::Economy{})},
            {"mesh.json", json::to_compact(types::MeshRegistry{.wallets = {{"default"}}})},
            {"link-pins.json", fmt::format(R"({{"a:1":"{}"}})", id)},
            {"link-allow.json", fmt::format(R"(["{}"])", id)},
            {"testnet-seeds.json", fmt::format(R"({{"seeds":[{{"peer":"a:1","id":"{}"}}]}})", id)},
        };
    }();
    return files;
}

void read_settings(const Path& data) {
    if (const auto saved = miner::change_miner_config(data, [](types::MinerConfig&) {})) {
        ensure(must(miner::load_miner_config(data)) == *saved, "the miner's settings read back differently");
    }
    if (const auto saved = miner::change_economy(data, [](types::Economy&) {})) {
        ensure(must(miner::load_economy(data)) == *saved, "the economy reads back differently");
    }
    if (const auto saved = wallet::mesh_disconnect_wallet(data, "default")) {
        ensure(must(wallet::load_mesh_registry(data)) == *saved, "the mesh reads back differently");
    }
    net::init_pin_seeds(data);
    ignore_failure(net::load_link_context(data));
}

bool open_twice(const Path& data) {
    auto node = node::open_node_in_folder(data, {.clock = &base_clock()});
    if (!node) return false;
    ignore_failure(node::effective_traffic_caps(node->governor()));
    ignore_failure(node::load_media_fee_schedule(node->governor()));
    node::collect_chain_texts_with_bodies(*node);
    wallet::rails_of(node->ledger.policy, {}, UINT64_MAX).left();
    must(node::change_ledger(*node, [](node::LedgerState& ledger) { node::advance_ledger_day(ledger, {}); }));

    const node::NodeState again = must(node::open_node_in_folder(data, {.clock = &base_clock()}));
    ensure(again.view.tip_id() == base_chain().tip_id() && again.ledger == node->ledger && again.tombs == node->tombs &&
               again.pending_texts == node->pending_texts && again.mempool.size() == node->mempool.size(),
           "a folder reopens differently");
    return true;
}

bool run(ByteView bytes) {
    Input input(bytes);
    const BaseFolder data;
    const Path file = data / files()[input.byte() % files().size()].name;
    must(platform::create_directories(file.parent_path()));
    must(platform::write_file_atomic(file, input.take_rest()));
    read_settings(data.path());
    return open_twice(data.path());
}

Seeds seeds() {
    const BaseFolder data;
    Seeds seeds;
    for (const auto& [name, sample] : files()) {
        seeds.push_back(tagged(seeds.size(), bytes_of(sample.empty() ? test::file_text(data / name) : sample)));
    }
    return seeds;
}

}  // namespace

extern const Target FOLDER{"folder", run, seeds, 2'048, true};

}  // namespace kov::fuzz
