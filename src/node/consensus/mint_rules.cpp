#include "node/consensus/mint_rules.h"

#include <algorithm>

#include "crypto/note_container.h"
#include "node/consensus/emission.h"
#include "types/work.h"

namespace kov::node {

using types::Block;
using types::CoinbaseNote;

namespace {

/// The miner's note and the host's.
constexpr std::size_t MAX_MINT_NOTES = 2;

const LiveSealer* host_of(const HashedBlock& block, const SealerSet& sealers) {
    const LiveSealer* stamper = block.signer() ? sealers.find(block.signer()->sovereign_id) : nullptr;
    return stamper && stamper->has_payout() ? stamper : nullptr;
}

Result<void> check_payout(const Block& block, const LiveSealer* host, std::uint64_t mint_index) {
    const std::vector<CoinbaseNote>& notes = block.coinbase;
    const MintSplit split = split_mint(mint_index, host != nullptr);
    if (notes[0].value != split.miner) return fail("mint amount is not the schedule");
    const bool host_is_paid =
        host ? notes.size() == 2 && notes[1].value == split.host && notes[1].owner == host->payout_owner
             : notes.size() == 1;
    if (!host_is_paid) return fail("host pay does not match the sealer that stamped");
    if (payout_id_of_owner(notes[0].owner) != block.work_commit) return fail("work does not pay the minted note");
    return {};
}

Result<void> check_work(const Block& block, const TxShape& shape, const ChainContext& chain) {
    const types::WorkInput input{
        .parent = block.header.parent_hash,
        .height = block.header.height,
        .state_root = note_root_of(chain.parent),
        .payout_id = block.work_commit,
        .tx_root = types::compute_tx_root(shape.spend_ids),
        .time = block.header.timestamp,
    };
    const Bytes& work_hash = shape.mint->zk_proof;
    if (!types::check_work_commit(input, block.work_nonce, work_hash)) return fail("work hash does not match the mint");
    if (block.work_bits != 0 && block.work_bits != chain.work_bits) {
        return fail("work size does not match the chain pace");
    }
    if (types::leading_zero_bits(to_array<32>(work_hash)) < chain.work_bits) {
        return fail("work does not meet difficulty");
    }
    return {};
}

Result<std::vector<types::NoteCommitment>> check_minted_notes(std::span<const types::Output> outputs,
                                                              std::span<const CoinbaseNote> notes,
                                                              const crypto::NoteTree& tree) {
    std::vector<types::NoteCommitment> minted;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const types::Output& output = outputs[i];
        const CoinbaseNote& note = notes[i];
        if (std::ranges::count(minted, output.cm) > 0) return fail("duplicate note in the mint");
        if (std::ranges::count(notes.first(i), note.rho, &CoinbaseNote::rho) > 0) return fail("duplicate mint rho");
        if (tree.contains(output.cm)) return fail("note is already in the chain");
        if (crypto::note_commitment_hash(note.value, note.owner, note.rho, 0, 0, 0) != output.cm) {
            return fail("mint commitment does not open to the scheduled amount");
        }
        if (!crypto::has_ko3_magic(output.enc.ciphertext)) return fail("mint note is not a three-lock ciphertext");
        minted.push_back(output.cm);
    }
    return minted;
}

}  // namespace

Result<std::vector<types::NoteCommitment>> check_mint(const HashedBlock& hashed, const TxShape& shape,
                                                      const ChainContext& chain) {
    const Block& block = hashed.block();
    const std::vector<types::Output>& outputs = shape.mint->outputs;
    if (outputs.size() != block.coinbase.size() || outputs.empty() || outputs.size() > MAX_MINT_NOTES) {
        return fail("mint outputs do not match the public open");
    }
    KOV_TRY(check_payout(block, host_of(hashed, chain.sealers), chain.mint_index));
    KOV_TRY(check_work(block, shape, chain));
    return check_minted_notes(outputs, block.coinbase, chain.note_tree);
}

const types::NoteRoot& empty_note_root() {
    static const types::NoteRoot root = crypto::NoteTree().root();
    return root;
}

const types::NoteRoot& note_root_of(const HashedBlock* parent) {
    return parent ? parent->header().state_root : empty_note_root();
}

}  // namespace kov::node
