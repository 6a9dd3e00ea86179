#include "node/mempool.h"

#include <algorithm>
#include <functional>

#include "crypto/note_container.h"

namespace kov::node {
namespace {

constexpr std::size_t MAX_TX_INPUTS = 4;
constexpr std::size_t MAX_TX_OUTPUTS = 8;
constexpr std::size_t MAX_PROOF_BYTES = 180'000;
constexpr std::size_t MAX_NOTE_CIPHERTEXT_BYTES = 48'000;
constexpr std::size_t MAX_TX_BYTES = 220'000;
/// What the size of a transaction is taken to hold besides its proof and its ciphertexts.
constexpr std::size_t TX_OVERHEAD_BYTES = 128;
constexpr std::size_t OUTPUT_OVERHEAD_BYTES = 64;

Result<void> check_inputs(std::span<const types::Input> inputs) {
    std::set<types::Nullifier> distinct;
    for (const types::Input& input : inputs) {
        if (input.nullifier.is_zero()) return fail("null nullifier");
        distinct.insert(input.nullifier);
    }
    if (distinct.size() != inputs.size()) return fail("dup nullifier in tx");
    return {};
}

Result<void> check_tx_form(const types::Tx& tx) {
    if (tx.version != types::TX_VERSION) return fail("bad version");
    if (tx.inputs.empty()) return fail("no inputs");
    if (tx.inputs.size() > MAX_TX_INPUTS || tx.outputs.size() > MAX_TX_OUTPUTS) return fail("too many io");
    if (all_zero(tx.seal)) return fail("empty seal");
    if (tx.zk_proof.empty()) return fail("missing zk proof");
    if (tx.zk_proof.size() > MAX_PROOF_BYTES) return fail("zk proof too large");
    KOV_TRY(check_inputs(tx.inputs));

    std::size_t size = TX_OVERHEAD_BYTES + tx.zk_proof.size();
    for (const types::Output& output : tx.outputs) {
        if (output.enc.ciphertext.size() > MAX_NOTE_CIPHERTEXT_BYTES) return fail("ciphertext too large");
        if (!crypto::has_ko3_magic(output.enc.ciphertext)) return fail("non-hybrid note ciphertext");
        size += output.enc.ciphertext.size() + OUTPUT_OVERHEAD_BYTES;
    }
    if (size > MAX_TX_BYTES) return fail("tx too large");
    return {};
}

std::uint32_t priority_weight(const types::Tx* tx) {
    switch (tx->mode) {
        case types::Mode::Open: return 10'000;
        case types::Mode::Baseline: return 100'000;
        case types::Mode::Hodl: return 1'000'000;
        case types::Mode::Recovery: return 500'000;
    }
    panic("a transaction has no mode");
}

}  // namespace

Error spam_error(std::string_view reason) {
    return Error(fmt::format("spam rejected: {}", reason));
}

Result<void> check_tx_for_spam(const types::Tx& tx) {
    const auto form = check_tx_form(tx);
    if (!form) return fail(spam_error(form.error().message()));
    return {};
}

Result<types::TxId> TxMempool::insert(types::Tx tx) {
    KOV_TRY(check_tx_for_spam(tx));
    const types::TxId id = types::compute_txid(tx);
    if (txs_.contains(id)) return fail("duplicate tx");
    if (txs_.size() >= max_txs_) return fail("mempool full");
    for (const types::Input& input : tx.inputs) {
        if (holds_nullifier(input.nullifier)) return fail("nullifier conflict");
    }
    for (const types::Input& input : tx.inputs) nullifiers_.insert(input.nullifier);
    txs_.emplace(id, std::move(tx));
    return id;
}

std::vector<const types::Tx*> TxMempool::txs_by_priority() const {
    std::vector<const types::Tx*> txs;
    txs.reserve(txs_.size());
    for (const auto& [id, tx] : txs_) txs.push_back(&tx);
    std::ranges::stable_sort(txs, std::greater{}, priority_weight);
    return txs;
}

}  // namespace kov::node
