#include "node/consensus/spend_rules.h"

#include <algorithm>
#include <set>

#include "base/parallel.h"
#include "crypto/note_container.h"
#include "node/consensus/first_fault.h"
#include "node/consensus/verified.h"

namespace kov::node {

using types::Tx;

namespace {

bool is_sealed_root(const types::NoteRoot& anchor, const ChainContext& chain) {
    return std::ranges::count(chain.recent_roots, anchor) > 0 || anchor == chain.note_tree.root();
}

}  // namespace

Result<TxShape> check_tx_counts(const HashedBlock& block, std::uint32_t spend_cap) {
    TxShape shape;
    const std::vector<Tx>& transactions = block.block().transactions;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        const Tx& tx = transactions[i];
        if (!tx.inputs.empty()) {
            shape.spends.push_back(&tx);
            shape.spend_ids.push_back(block.txids()[i]);
            continue;
        }
        if (tx.outputs.empty()) return fail("empty transaction");
        if (shape.mint) return fail("a mint block carries one mint");
        shape.mint = &tx;
    }
    if (shape.spends.size() > spend_cap) return fail("too many spends in this block");
    return shape;
}

Result<void> check_double_spends(std::span<const Tx* const> spends, const NullifierSet& spent) {
    NullifierSet in_block;
    for (const Tx* spend : spends) {
        for (const types::Input& input : spend->inputs) {
            if (spent.contains(input.nullifier) || !in_block.insert(input.nullifier).second)
                return fail("double spend");
        }
    }
    return {};
}

Result<std::vector<types::NoteCommitment>> check_spend_rules(std::uint16_t day_index, types::Mode mode,
                                                             std::span<const Tx* const> spends,
                                                             const ChainContext& chain) {
    std::vector<types::NoteCommitment> paid;
    std::set<types::NoteCommitment> in_block;
    for (const Tx* spend : spends) {
        KOV_TRY(check_spend_shape(*spend));
        if (spend->mode != mode || spend->day_index != day_index) return fail("spend day does not match the block");
        if (!is_sealed_root(spend->anchor, chain)) return fail("spend is not against the sealed note root");
        for (const types::Output& output : spend->outputs) {
            if (!crypto::has_ko3_magic(output.enc.ciphertext)) return fail("spend note is not a three-lock ciphertext");
            if (chain.note_tree.contains(output.cm) || !in_block.insert(output.cm).second) {
                return fail("note is already in the chain");
            }
            paid.push_back(output.cm);
        }
    }
    return paid;
}

Result<void> check_spend_proofs_parallel(const TxShape& shape, std::uint16_t day_index, types::Mode mode) {
    std::vector<Result<void>> verdicts(shape.spends.size());
    FirstFault fault;
    parallel_for(verdicts.size(), [&](std::size_t i) {
        if (fault.lies_before(i)) return;
        verdicts[i] = check_tx_spend_proof(*shape.spends[i], shape.spend_ids[i], day_index, envelope_rate(mode));
        if (!verdicts[i]) fault.report(i);
    });
    for (const Result<void>& verdict : verdicts) KOV_TRY(verdict);
    return {};
}

}  // namespace kov::node
