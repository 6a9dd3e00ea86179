#include "funded_chain.h"

#include "spend/prove.h"
#include "support/results.h"

namespace kov::test {
namespace {

types::Tx spend_first_note(const node::ChainView& chain, const Bytes32& key) {
    const types::CoinbaseNote& note = chain.blocks().front()->block().coinbase.front();
    const spend::SpendStatement statement{
        .auth_path = must(chain.note_tree().auth_path(0)).siblings,
        .spend_key = Secret<32>(key),
        .note_rho = note.rho,
        .note_value = note.value,
        .note_owner = note.owner,
        .pay_value = 1'000,
        .change_value = note.value - 1'000,
        .pay_owner = filled_with(0x21),
        .change_owner = note.owner,
        .pay_rho = filled_with(0x22),
        .change_rho = filled_with(0x23),
        .rate = spend::RATE_TENTH,
    };
    const spend::SpendPublicInputs shown = must(spend::spend_public_inputs(statement));
    const types::EncryptedNote sealed{.ciphertext = {'K', 'O', '3', 0}};
    return {
        .mode = types::Mode::Baseline,
        .inputs = {{shown.nullifier}},
        .outputs = {{shown.pay_commitment, sealed}, {shown.change_commitment, sealed}},
        .anchor = shown.anchor,
        .zk_proof = must(spend::prove_spend(statement)),
    };
}

FundedChain build() {
    const Bytes32 key = filled_with(0x20);
    node::ChainView chain;
    types::Block first = next_mined_block(chain, sealer(1), crypto::spend_owner_hash(key));
    first.sealer_adds = {sealer(1).offer()};
    extend(chain, first, sealer(1));
    const types::Tx spend = spend_first_note(chain, key);

    types::Block second = next_text_block(chain);
    second.sealer_adds = {sealer(2).offer()};
    extend(chain, second, sealer(1));
    extend(chain, next_mined_block(chain, sealer(2), filled_with(0x30)), sealer(2));
    return {chain, spend};
}

}  // namespace

const FundedChain& funded_chain() {
    static const FundedChain funded = build();
    return funded;
}

}  // namespace kov::test
