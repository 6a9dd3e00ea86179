#include "types/chain_net.h"

#include <gtest/gtest.h>

#include "platform/whole_file.h"
#include "support/results.h"
#include "support/temp_folder.h"

namespace kov::types {
namespace {

using test::must;
using Case = std::pair<std::string_view, std::string_view>;

std::string shown(const Result<ChainNet>& net) {
    return net ? std::string(json::name_of(*net)) : net.error().message();
}

TEST(ChainNet, NamesAreTrimmedAndLowered) {
    const Case cases[] = {
        {" TestNet\n", "testnet"},
        {"public-testnet", "testnet"},
        {"LOCAL", "lab"},
        {"Main", "this binary has no mainnet. Use lab or testnet."},
        {" Prod", "unknown net prod. Use lab or testnet."},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(shown(parse_chain_net_name(name)), expected);
}

TEST(ChainNet, TheFirstCommandBindsAFolderForGood) {
    const test::TempFolder folder;
    const Path data = folder / "new" / "data";
    EXPECT_EQ(shown(read_chain_net(data)), "chain-net.json missing");
    EXPECT_EQ(shown(ensure_chain_net(data, ChainNet::Testnet)), "testnet");
    EXPECT_EQ(shown(ensure_chain_net(data, ChainNet::Lab)),
              "this data folder is testnet. --net lab would mix nets. Use another folder.");
    EXPECT_EQ(must(platform::read_text_file(data / "chain-net.json")), "{\n  \"net\": \"testnet\"\n}\n");
}

TEST(ChainNet, AnUnboundChainIsLab) {
    for (const char* chain_file : {"blocks.json", "ledger.json"}) {
        const test::TempFolder data;
        must(platform::write_file_atomic(data / chain_file, "[]"));
        EXPECT_EQ(shown(ensure_chain_net(data.path(), ChainNet::Testnet)),
                  "this folder already has a chain and no chain-net.json. It is lab. Do not retag it as testnet.");
        EXPECT_EQ(shown(ensure_chain_net(data.path(), ChainNet::Lab)), "lab");
    }
}

TEST(ChainNet, TheFileIsScannedAndNeverRewritten) {
    const Case cases[] = {
        {R"({"network":"testnet","net":"lab")", "lab"},
        {R"({"network":"lab"})", "chain-net.json has no net"},
        {R"({"net":"lab)", "chain-net.json has no net value"},
        {"\xff", "chain-net.json: stream did not contain valid UTF-8"},
    };
    const test::TempFolder data;
    for (const auto& [content, expected] : cases) {
        must(platform::write_file_atomic(data / "chain-net.json", content));
        EXPECT_EQ(shown(ensure_chain_net(data.path(), ChainNet::Lab)), expected);
        EXPECT_EQ(text_of(must(platform::read_file(data / "chain-net.json"))), content);
    }
}

}  // namespace
}  // namespace kov::types
