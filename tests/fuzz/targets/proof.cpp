// A spend proof: the input is a list of edits to the pinned one.

#include "proof/circuit/proof.h"

#include "fuzz/input.h"
#include "fuzz/target.h"
#include "spend/sample.h"
#include "spend/verifier_key.h"
#include "spend/verify.h"
#include "support/data.h"
#include "support/folder_files.h"

namespace kov::fuzz {
namespace {

using test::must;

std::optional<proof::ProofWithPublicInputs> read(ByteView bytes) {
    ByteReader reader(bytes);
    reader.take(spend::SPEND_PROOF_MAGIC.size());
    return read_proof(reader, spend::spend_verifier_key().common);
}

bool run(ByteView input) {
    static const Bytes pinned = must(platform::read_file(test::data_path("spend/sample.proof")));
    static const auto pinned_proof = read(pinned);
    static const spend::SpendPublicInputs claimed = must(spend::bench_spend()).expected;

    const Bytes bytes = edited(pinned, input);
    const auto proof = read(bytes);
    if (proof) {
        Bytes written = text_bytes(spend::SPEND_PROOF_MAGIC);
        write_proof(written, *proof, spend::spend_verifier_key().common);
        ensure(read(written) == proof, "a proof reads back differently");
    }
    const bool accepted = spend::verify_spend_proof(bytes, claimed).has_value();
    ensure(!accepted || proof == pinned_proof, "a changed proof is accepted");
    return accepted;
}

Seeds seeds() {
    return {tagged(Edit::Flip, Bytes(5)), tagged(Edit::Flip, Bytes{0, 0, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0})};
}

}  // namespace

extern const Target PROOF{"proof", run, seeds, 128};

}  // namespace kov::fuzz
