// A note as a payer can make it: any envelope, and any plaintext in a sound one.

#include "wallet/note.h"

#include "fuzz/input.h"
#include "fuzz/target.h"
#include "support/chain_maker.h"
#include "support/results.h"
#include "wallet/invoice.h"

namespace kov::fuzz {
namespace {

using test::must;

enum class Kind : uint8_t { Envelope, Plaintext };

const wallet::NotePlaintext& sample_note() {
    static const wallet::NotePlaintext note{5, {1}, test::miner_wallet().material.spend_owner, {}, {}};
    return note;
}

bool open_edited_envelope(ByteView edits) {
    static const types::Output sound =
        must(wallet::seal_note(test::miner_address(), sample_note(), sample_note().commitment()));
    const Bytes original = concat(sound.enc.epk, sound.enc.nonce, sound.enc.ciphertext);
    const Bytes envelope = edited(original, edits);
    Input fields(envelope);
    types::Output output{.cm = sound.cm};
    copy_bytes(output.enc.epk, fields.take(output.enc.epk.size()));
    copy_bytes(output.enc.nonce, fields.take(output.enc.nonce.size()));
    output.enc.ciphertext = to_bytes(fields.take_rest());

    const bool opened = wallet::open_note_for_wallet(test::miner_wallet().material, output).has_value();
    ensure(opened == (envelope == original), "a changed envelope opens");
    return opened;
}

bool read_plaintext(ByteView bytes) {
    const auto note = wallet::decode_note_plaintext(bytes);
    if (!note) return false;
    wallet::invoice_of_memo(note->memo);
    spend::effective_window(note->value, note->cap, note->cap.day);
    const auto output = wallet::seal_note(test::miner_address(), *note, note->commitment());
    if (!output) return true;
    const auto again = wallet::open_note_for_wallet(test::miner_wallet().material, *output);
    ensure(note->owner == sample_note().owner ? again == note : !again, "a note reads back differently");
    return true;
}

bool run(ByteView bytes) {
    Input input(bytes);
    const bool is_envelope = static_cast<Kind>(input.byte() % 2) == Kind::Envelope;
    return is_envelope ? open_edited_envelope(input.take_rest()) : read_plaintext(input.take_rest());
}

Seeds seeds() {
    using namespace std::string_view_literals;
    const Bytes head = tagged(Kind::Plaintext, concat(le_bytes(uint64_t{5}), sample_note().rho, sample_note().owner));
    const Bytes counted_memo = text_bytes("\x07\0INV1:42"sv);
    Seeds seeds{concat(head, bytes_of("NM3\0"sv), Bytes(20, 1), counted_memo),
                concat(head, bytes_of("NM2\0"sv), counted_memo), concat(head, bytes_of("change"))};
    // Edits that change nothing yet, at the magic and at the first length.
    for (const uint8_t place : {58, 92})
        seeds.push_back(tagged(Kind::Envelope, tagged(Edit::Flip, Bytes{place, 0, 0, 0, 0})));
    return seeds;
}

}  // namespace

extern const Target NOTE{"note", run, seeds, 512};

}  // namespace kov::fuzz
