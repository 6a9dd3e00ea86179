#include "support/paper_chain.h"

#include "support/results.h"

namespace kov::test {

void PaperChain::add(const std::vector<wallet::CreatedNote>& minted, std::vector<types::Tx> spends) {
    types::Block block;
    block.header.height = blocks.size() + 1;
    block.header.timestamp = 60 * block.header.height;
    if (!blocks.empty()) block.header.parent_hash = blocks.back()->id();

    types::Tx mint;
    for (const auto& [output, plain] : minted) {
        mint.outputs.push_back(output);
        block.coinbase.push_back({plain.value, plain.rho, plain.owner});
    }
    block.transactions = std::move(spends);
    block.transactions.insert(block.transactions.begin(), std::move(mint));
    block.header.tx_root = types::compute_tx_root(block.transactions);
    blocks.push_back(node::share_block(std::move(block)));
}

wallet::CreatedNote note_for(const wallet::WalletKeyMaterial& owner, std::uint64_t value, std::string_view memo) {
    return must(wallet::create_note_to_self(owner, {value}, bytes_of(memo)));
}

types::Tx paper_spend(const wallet::WalletKeyMaterial& spender, const wallet::CreatedNote& spent,
                      const types::Output& payment, const types::Output& change) {
    types::Tx tx;
    tx.inputs = {{crypto::nullifier_hash(spender.spend_sk.array(), spent.plain.rho, spent.output.cm)}};
    tx.outputs = {payment, change};
    return tx;
}

}  // namespace kov::test
