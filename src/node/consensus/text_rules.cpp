#include "node/consensus/text_rules.h"

#include <set>

#include "crypto/note_container.h"
#include "node/consensus/limits.h"

namespace kov::node {

using types::SealedText;
using CommitmentSet = std::set<types::NoteCommitment>;

namespace {

CommitmentSet spend_outputs(const types::Block& block) {
    CommitmentSet outputs;
    for (const types::Tx& tx : block.transactions) {
        if (tx.inputs.empty()) continue;
        for (const types::Output& output : tx.outputs) outputs.insert(output.cm);
    }
    return outputs;
}

Result<void> check_fee(const SealedText& text, const types::MediaRates& rates, const CommitmentSet& paid) {
    // Without the body its class is unknown, and the text's own word stands.
    if (!text.enc.ciphertext.empty() && text.fee_base != media_rate(rates, media_class(text))) {
        return fail("media fee does not match the live schedule");
    }
    if (text.fee_base != 0 && (text.fee_cm.is_zero() || !paid.contains(text.fee_cm))) {
        return fail("media fee is missing from this mined block");
    }
    return {};
}

Result<void> check_stamp_and_locks(const SealedText& text) {
    const bool is_entry = types::has_body_hash(text);
    // A text that was carried whole and has since been shredded leaves nothing to check.
    if (!is_entry && text.enc.ciphertext.empty()) return {};
    if (is_entry && all_zero(text.drop_commit)) return fail("drop commit is missing");
    if (!types::check_text_stamp(text)) return fail("stamp refused");
    if (!is_entry && !crypto::has_ko3_magic(text.enc.ciphertext)) {
        return fail("text is not sealed with all three locks");
    }
    return {};
}

}  // namespace

Result<void> check_block_texts(const types::Block& block, const types::MediaRates& rates) {
    if (!types::check_block_text_root(block)) return fail("text root does not match the entries");
    const CommitmentSet paid = spend_outputs(block);
    for (const SealedText& text : block.texts) {
        KOV_TRY(check_fee(text, rates, paid));
        KOV_TRY(check_stamp_and_locks(text));
    }
    return {};
}

}  // namespace kov::node
