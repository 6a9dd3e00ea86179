#include "spend/verify.h"

#include "proof/circuit/verifier.h"
#include "spend/hash_words.h"
#include "spend/verifier_key.h"

namespace kov::spend {
namespace {

using proof::Fp;

constexpr std::string_view REFUSED = "spend proof refused";

/// Why the proof system refused stays untold: it would only help someone who is crafting a proof.
Result<void> map_spend_proof_error(const Result<void>& verdict) {
    if (!verdict) return fail("{}", REFUSED);
    return {};
}

Result<void> check_public_inputs(std::span<const Fp> proved, const SpendPublicInputs& claimed, std::size_t count) {
    std::vector<Fp> hashes;
    for (const Bytes32& hash : {claimed.nullifier.bytes, claimed.anchor.bytes, claimed.pay_commitment.bytes,
                                claimed.change_commitment.bytes}) {
        const proof::FieldHash elements = KOV_TRY(hash32_to_field_elements(hash));
        hashes.insert(hashes.end(), elements.begin(), elements.end());
    }
    if (proved.size() != count) return fail("{}", REFUSED);
    if (!std::ranges::equal(proved.first(hashes.size()), hashes)) return fail("spend proof does not match the block");
    if (!std::ranges::equal(proved.subspan(hashes.size()), std::array{Fp(claimed.day), Fp(claimed.rate)})) {
        return fail("spend proof does not match the block day");
    }
    return {};
}

}  // namespace

Result<void> verify_spend_proof(ByteView bytes, const SpendPublicInputs& claimed) {
    if (!starts_with(bytes, bytes_of(SPEND_PROOF_MAGIC))) return fail("spend proof does not bind the note");
    if (!is_supported_rate(claimed.rate)) return fail("envelope is not a supported rate");

    const SpendVerifierKey& key = spend_verifier_key();
    ByteReader reader(bytes.subspan(SPEND_PROOF_MAGIC.size()));
    const std::optional<proof::ScannedProof> proof = scan_proof(reader, key.common);
    if (!proof) return fail("{}: IoError", REFUSED);
    KOV_TRY(check_public_inputs(proof->without_rounds.public_inputs, claimed, key.common.num_public_inputs));
    return map_spend_proof_error(verify_circuit_proof(*proof, key.verifier_only, key.common));
}

}  // namespace kov::spend
