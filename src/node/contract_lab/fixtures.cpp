#include "node/contract_lab/fixtures.h"

#include "base/filled.h"
#include "node/consensus/emission.h"
#include "node/consensus/mint_rules.h"
#include "types/work.h"

namespace kov::node {

using types::Block;
using types::Tx;

namespace {

constexpr std::uint64_t GENESIS_TIME = 1'700'000'000;
constexpr std::uint64_t CHILD_DELAY_SECS = 60;

types::NoteCommitment commitment_of(const types::CoinbaseNote& note) {
    return crypto::note_commitment_hash(note.value, note.owner, note.rho, 0, 0, 0);
}

/// Sets the block's nonce, and gives its work hash. The block must hold its spends and no mint yet.
types::Digest find_work(Block& block) {
    const types::WorkInput input{
        .parent = block.header.parent_hash,
        .height = block.header.height,
        .state_root = empty_note_root(),
        .payout_id = block.work_commit,
        .tx_root = types::compute_tx_root(block.transactions),
    };
    for (block.work_nonce = 0;; ++block.work_nonce) {
        const types::Digest work = types::miner_work_hash_v4(input, block.work_nonce);
        if (types::leading_zero_bits(work) >= LAB_WORK_BITS) return work;
    }
}

types::NoteRoot note_root_after(const Block& block) {
    std::vector<types::NoteCommitment> notes;
    for (const Tx& tx : block.transactions) {
        for (const types::Output& output : tx.outputs) notes.push_back(output.cm);
    }
    const auto root = crypto::NoteTree().root_after_batch(notes);
    ensure(root.has_value(), "root");
    return *root;
}

}  // namespace

Block lab_genesis_block() {
    Block block;
    block.header.height = 1;
    block.header.timestamp = GENESIS_TIME;
    block.header.mode = types::Mode::Baseline;
    block.header.state_root = empty_note_root();
    return block;
}

Block lab_child_block(const Block& parent) {
    Block block = lab_genesis_block();
    block.header.height = parent.header.height + 1;
    block.header.timestamp = parent.header.timestamp + CHILD_DELAY_SECS;
    block.header.parent_hash = types::block_id_hash(parent);
    return block;
}

types::EncryptedNote lab_note() {
    using namespace std::string_view_literals;
    return {.epk = filled_with(0x01),
            .nonce = filled_with<ByteArray<24>>(0x02),
            .ciphertext = to_bytes(bytes_of("KO3\0xxxxxxxx"sv))};
}

Tx lab_spend_tx(types::Mode mode, std::uint16_t day) {
    return {.mode = mode,
            .day_index = day,
            .inputs = {{filled_with<types::Nullifier>(0x09)}},
            .outputs = {{filled_with<types::NoteCommitment>(0x0a), lab_note()},
                        {filled_with<types::NoteCommitment>(0x0b), lab_note()}},
            .anchor = empty_note_root(),
            .zk_proof = {0x01}};
}

Block lab_mined_block(Block block, const types::EncryptedNote& note, const std::optional<Tx>& spend) {
    const types::CoinbaseNote payout{.value = LAB_OPENING_MINT, .rho = filled_with(0x08), .owner = filled_with(0x07)};
    block.coinbase.push_back(payout);
    block.work_commit = payout_id_of_owner(payout.owner);
    if (spend) block.transactions.push_back(*spend);

    Tx mint{.mode = block.header.mode,
            .inputs = {},
            .outputs = {{commitment_of(payout), note}},
            .anchor = empty_note_root(),
            .zk_proof = to_bytes(find_work(block))};
    block.transactions.insert(block.transactions.begin(), std::move(mint));
    block.header.tx_root = types::compute_tx_root(block.transactions);
    block.header.state_root = note_root_after(block);
    return block;
}

void set_mint_value(Block& block, std::uint64_t value) {
    block.coinbase.front().value = value;
    block.transactions.front().outputs.front().cm = commitment_of(block.coinbase.front());
    block.header.tx_root = types::compute_tx_root(block.transactions);
}

}  // namespace kov::node
