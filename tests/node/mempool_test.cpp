#include "node/mempool.h"

#include <gmock/gmock.h>

#include <functional>

#include "support/results.h"

namespace kov::node {
namespace {

using test::must;
using test::outcome;
using types::Tx;

types::Output output_of_size(std::size_t size) {
    types::Output output;
    output.enc.ciphertext = {'K', 'O', '3', 0};
    output.enc.ciphertext.resize(size);
    return output;
}

types::Input input(std::uint8_t number) {
    return {{Bytes32{number}}};
}

Tx plain_tx(std::uint8_t nullifier, types::Mode mode = types::Mode::Baseline) {
    return {.mode = mode,
            .inputs = {input(nullifier)},
            .outputs = {output_of_size(4)},
            .anchor = {},
            .zk_proof = {1},
            .seal = {1}};
}

TEST(Mempool, EachSpamRuleHasItsText) {
    const auto with_estimate = [](Tx& tx, std::size_t bytes) {
        tx.outputs.assign(4, output_of_size(48'000));
        tx.zk_proof.resize(bytes - 128 - 4 * 48'064);
    };
    const std::pair<std::function<void(Tx&)>, std::string_view> cases[] = {
        {[](Tx& tx) { tx.version = 1, tx.inputs.clear(); }, "bad version"},
        {[](Tx& tx) { tx.inputs.clear(); }, "no inputs"},
        {[](Tx& tx) { tx.inputs.resize(5); }, "too many io"},
        {[](Tx& tx) { tx.outputs.resize(9); }, "too many io"},
        {[](Tx& tx) { tx.seal = {}; }, "empty seal"},
        {[](Tx& tx) { tx.zk_proof.clear(); }, "missing zk proof"},
        {[](Tx& tx) { tx.zk_proof.resize(180'000); }, ""},
        {[](Tx& tx) { tx.zk_proof.resize(180'001); }, "zk proof too large"},
        {[](Tx& tx) { tx.inputs = {input(1), input(1), input(0)}; }, "null nullifier"},
        {[](Tx& tx) { tx.inputs = {input(1), input(2), input(1)}; }, "dup nullifier in tx"},
        {[](Tx& tx) { tx.outputs[0].enc.ciphertext.assign(48'001, 0); }, "ciphertext too large"},
        {[](Tx& tx) { tx.outputs[0] = output_of_size(3); }, "non-hybrid note ciphertext"},
        {[&](Tx& tx) { with_estimate(tx, 220'000); }, ""},
        {[&](Tx& tx) { with_estimate(tx, 220'001); }, "tx too large"},
    };
    for (const auto& [spoil, reason] : cases) {
        Tx tx = plain_tx(1);
        spoil(tx);
        EXPECT_EQ(outcome(TxMempool().insert(tx)), reason.empty() ? "ok" : "spam rejected: " + std::string(reason));
    }
}

TEST(Mempool, RefusesInOrderAndHandsOutByPriority) {
    using enum types::Mode;
    TxMempool pool(5);
    for (const auto& [number, mode] : {std::pair{1, Open}, {2, Baseline}, {3, Hodl}, {4, Recovery}}) {
        must(pool.insert(plain_tx(static_cast<std::uint8_t>(number), mode)));
    }
    EXPECT_EQ(outcome(pool.insert(plain_tx(1, Hodl))), "nullifier conflict");
    must(pool.insert(plain_tx(5)));
    EXPECT_EQ(outcome(pool.insert(plain_tx(5))), "duplicate tx");
    EXPECT_EQ(outcome(pool.insert(plain_tx(1, Hodl))), "mempool full");

    const std::vector<const Tx*> txs = pool.txs_by_priority();
    std::vector<types::Mode> modes;
    for (const Tx* tx : txs) modes.push_back(tx->mode);
    EXPECT_THAT(modes, testing::ElementsAre(Hodl, Recovery, Baseline, Baseline, Open));
    EXPECT_LT(types::compute_txid(*txs[2]), types::compute_txid(*txs[3]));
}

}  // namespace
}  // namespace kov::node
