#include "wallet/note.h"

#include "crypto/note_commitment.h"
#include "platform/random.h"

namespace kov::wallet {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view COIN_ASSET = "KOV_ASSET_V1____________________";
static_assert(COIN_ASSET.size() == sizeof(crypto::AssetTag));

/// The records that may follow value, rho and owner: a marker, the cap (in the first only), and a counted memo.
constexpr std::string_view CAP_RECORD = "NM3\0"sv;
constexpr std::size_t CAP_RECORD_HEAD_BYTES = 26;
constexpr std::string_view MEMO_RECORD = "NM2\0"sv;
constexpr std::size_t MEMO_RECORD_HEAD_BYTES = 6;

crypto::NoteBinding coin_binding(const types::NoteCommitment& cm) {
    return {.cm = cm.bytes, .asset = to_array<sizeof(crypto::AssetTag)>(bytes_of(COIN_ASSET))};
}

SecretBytes encode_note_plaintext(const NotePlaintext& note) {
    auto bytes =
        concat<SecretBytes>(le_bytes(note.value), note.rho, note.owner, bytes_of(CAP_RECORD), le_bytes(note.cap.day),
                            le_bytes(note.cap.window_base), le_bytes(note.cap.window_used),
                            le_bytes(static_cast<std::uint16_t>(note.memo.size())), note.memo);
    bytes.resize(NOTE_PLAINTEXT_LEN);
    return bytes;
}

/// Takes the marker only when the record's fixed fields are all there.
bool enter_record(ByteReader& reader, std::string_view marker, std::size_t head_bytes) {
    return reader.rest().size() >= head_bytes && starts_with(reader.rest(), bytes_of(marker)) &&
           reader.take(marker.size());
}

std::optional<ByteView> take_counted_memo(ByteReader& reader) {
    const auto size = reader.take_le<std::uint16_t>();
    return size && *size <= NOTE_MEMO_MAX ? reader.take(*size) : std::nullopt;
}

}  // namespace

types::NoteCommitment NotePlaintext::commitment() const {
    return crypto::note_commitment_hash(value, owner, rho, cap.day, cap.window_base, cap.window_used);
}

Result<CreatedNote> create_note_to_address(const types::PaymentAddress& address, const NoteTerms& terms,
                                           ByteView memo) {
    if (address.hqc_ek.empty()) return fail("address has no code-based lock");
    if (!address.spend_owner) return fail("this address is an older version and cannot receive. Ask for a new address");

    NotePlaintext plain{terms.value, platform::random_array<sizeof(types::Rho)>(), *address.spend_owner, terms.cap,
                        to_bytes(memo)};
    types::Output output = KOV_TRY(seal_note(address, plain, plain.commitment()));
    return CreatedNote{std::move(output), std::move(plain)};
}

Result<CreatedNote> create_note_to_self(const WalletKeyMaterial& material, const NoteTerms& terms, ByteView memo) {
    return create_note_to_address(payment_address_of(material), terms, memo);
}

Result<types::Output> seal_note(const types::PaymentAddress& address, const NotePlaintext& plain,
                                const types::NoteCommitment& cm) {
    // Whatever the reader finds wrong with the key, a note speaks of the key as a whole.
    const auto mlkem_ek = crypto::mlkem_ek_from_bytes(address.mlkem_ek);
    if (!mlkem_ek) return fail("invalid mlkem encapsulation key");
    if (plain.memo.size() > NOTE_MEMO_MAX) return fail("note memo is too long");
    auto sealed = KOV_TRY(prefixed(crypto::seal_note_hybrid_v2(address.x25519_pk, *mlkem_ek, address.hqc_ek,
                                                               coin_binding(cm), encode_note_plaintext(plain)),
                                   "hybrid encrypt"));
    return types::Output{cm, {sealed.epk, sealed.nonce, std::move(sealed.ciphertext)}};
}

std::optional<NotePlaintext> open_note_for_wallet(const WalletKeyMaterial& material, const types::Output& output) {
    const auto bytes = crypto::open_note(material.note_keys, {output.enc.epk, output.enc.nonce, output.enc.ciphertext},
                                         coin_binding(output.cm));
    auto note = bytes ? decode_note_plaintext(*bytes) : std::nullopt;
    if (!note) return std::nullopt;
    // The owner that the sender wrote down decides nothing: the one inside the commitment does.
    note->owner = material.spend_owner;
    return note->commitment() == output.cm ? note : std::nullopt;
}

std::optional<NotePlaintext> decode_note_plaintext(ByteView bytes) {
    ByteReader reader(bytes);
    const auto value = reader.take_le<std::uint64_t>();
    const auto rho = reader.take_array<sizeof(types::Rho)>();
    const auto owner = reader.take_array<sizeof(types::OwnerTag)>();
    if (!value || !rho || !owner) return std::nullopt;

    NotePlaintext note{*value, *rho, *owner};
    std::optional<ByteView> memo = reader.rest();
    if (enter_record(reader, CAP_RECORD, CAP_RECORD_HEAD_BYTES)) {
        note.cap.day = *reader.take_le<std::uint32_t>();
        note.cap.window_base = *reader.take_le<std::uint64_t>();
        note.cap.window_used = *reader.take_le<std::uint64_t>();
        memo = take_counted_memo(reader);
    } else if (enter_record(reader, MEMO_RECORD, MEMO_RECORD_HEAD_BYTES)) {
        memo = take_counted_memo(reader);
    }
    if (!memo) return std::nullopt;
    note.memo = to_bytes(*memo);
    return note;
}

}  // namespace kov::wallet
