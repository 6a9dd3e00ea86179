#include "spend/prove.h"

#include "proof/circuit/prover.h"
#include "spend/verifier_key.h"
#include "spend/witness.h"

namespace kov::spend {
namespace {

Result<SpendProof> write_spend_proof(const proof::CircuitData& circuit, const proof::PartialWitness& inputs,
                                     platform::RandomSource& source) {
    proof::RandomElements random = KOV_TRY(proof::RandomElements::draw_key(source));
    proof::TimingTree timing;
    const proof::ProofWithPublicInputs proof = KOV_TRY(prove_circuit(circuit, inputs, random, timing));

    SpendProof bytes = to_bytes(bytes_of(SPEND_PROOF_MAGIC));
    write_proof(bytes, proof, circuit.common);
    return bytes;
}

}  // namespace

Result<SpendProof> prove_spend(const SpendStatement& statement, platform::RandomSource& random) {
    KOV_TRY(check_spend_statement(statement));
    const SpendCircuit& circuit = spend_circuit();
    const proof::PartialWitness inputs = KOV_TRY(spend_witness(circuit.targets, statement));
    return prefixed(write_spend_proof(circuit.data, inputs, random), "spend prove failed");
}

void prepare_spend_prover() {
    spend_circuit();
}

}  // namespace kov::spend
