#include "types/tx.h"

#include <algorithm>
#include <utility>

#include "types/digest_fields.h"

namespace kov::types {

TxId compute_txid(const Tx& tx) {
    Blake2s state;
    state.le<uint8_t>(tx.version)
        .le<uint8_t>(std::to_underlying(tx.mode))
        .le<uint16_t>(tx.day_index)
        .update(tx.anchor)
        .update(tx.seal);
    for (const Input& input : tx.inputs) state.update(input.nullifier);
    for (const Output& output : tx.outputs) absorb_note(state.update(output.cm), output.enc);
    state.le<uint64_t>(tx.zk_proof.size()).update(hash::blake2s(tx.zk_proof));
    return {state.finish()};
}

std::vector<TxId> compute_txids(std::span<const Tx> transactions) {
    std::vector<TxId> txids;
    txids.reserve(transactions.size());
    for (const Tx& tx : transactions) txids.push_back(compute_txid(tx));
    return txids;
}

Digest compute_tx_root(std::span<const TxId> txids) {
    if (txids.empty()) return {};
    if (txids.size() == 1) return txids.front().bytes;
    return list_digest("kov.txroot.v1", txids);
}

Digest compute_tx_root(std::span<const Tx> transactions) {
    return compute_tx_root(compute_txids(transactions));
}

Digest compute_nullifier_root(std::span<const Nullifier> nullifiers) {
    constexpr std::string_view TAG = "kov.nullifier.root.v1";
    if (std::is_sorted(nullifiers.begin(), nullifiers.end())) return list_digest(TAG, nullifiers);
    std::vector<Nullifier> sorted(nullifiers.begin(), nullifiers.end());
    std::sort(sorted.begin(), sorted.end());
    return list_digest(TAG, sorted);
}

Digest mint_seal_hash(std::span<const Output> outputs) {
    Blake2s state("kov.mint.seal.v1");
    // Unlike every other digest, this one takes the ciphertexts without their lengths.
    for (const auto& [cm, enc] : outputs) state.update(cm).update(enc.epk).update(enc.nonce).update(enc.ciphertext);
    return state.finish();
}

Digest spend_seal_hash(const SpendSealSecrets& secrets, std::span<const Nullifier> nullifiers,
                       std::span<const NoteCommitment> output_commitments) {
    Blake2s state("kov.spend.seal.v1");
    state.update(secrets.blinding);
    for (const uint64_t word : secrets.words) state.le<uint64_t>(word);
    for (const NoteOpening& note : secrets.spent) {
        state.le<uint64_t>(note.value).update(note.owner).update(note.rho);
        state.le<uint32_t>(note.cap_day).le<uint64_t>(note.window_base).le<uint64_t>(note.window_used);
    }
    const size_t pairs = std::min(secrets.output_values.size(), secrets.output_owners.size());
    for (size_t i = 0; i < pairs; ++i) state.le<uint64_t>(secrets.output_values[i]).update(secrets.output_owners[i]);
    absorb_each(state, nullifiers);
    return absorb_each(state, output_commitments).finish();
}

}  // namespace kov::types
