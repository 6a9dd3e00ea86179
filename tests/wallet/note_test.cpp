#include "wallet/note.h"

#include <gtest/gtest.h>

#include "support/data.h"
#include "support/results.h"
#include "wallet/invoice.h"

namespace kov::wallet {
namespace {

using test::must;
using test::outcome;
using test::unhex;

class Note : public testing::Test {
protected:
    const WalletKeyMaterial bob = throwaway_wallet_keys();
    const types::PaymentAddress address = payment_address_of(bob);
    const NoteTerms terms{5, {.day = 7, .window_base = 0x0908, .window_used = 3}};
};

TEST_F(Note, OpensForItsReceiverOnlyAndHidesTheLengthOfItsMemo) {
    for (const Bytes& memo : {Bytes(), test::counting_bytes(288)}) {
        const CreatedNote note = must(create_note_to_address(address, terms, memo));
        EXPECT_EQ(note.output.enc.ciphertext.size(), 10'512U);
        EXPECT_EQ(open_note_for_wallet(bob, note.output),
                  (NotePlaintext{5, note.plain.rho, bob.spend_owner, terms.cap, memo}));
        EXPECT_FALSE(open_note_for_wallet(throwaway_wallet_keys(), note.output));
    }
}

TEST_F(Note, IsSealedInItsFixedLayoutUnderTheCoinTag) {
    const auto [output, plain] = must(create_note_to_self(bob, terms, bytes_of("hi")));
    const crypto::NoteBinding binding{output.cm.bytes, to_array<32>(bytes_of("KOV_ASSET_V1" + std::string(20, '_')))};
    const auto opened =
        crypto::open_note(bob.note_keys, {output.enc.epk, output.enc.nonce, output.enc.ciphertext}, binding);
    EXPECT_EQ(to_hex(opened.value()), "0500000000000000" + to_hex(plain.rho) + to_hex(bob.spend_owner) + "4e4d3300" +
                                          "07000000" + "0809000000000000" + "0300000000000000" + "02006869" +
                                          std::string(2 * 286, '0'));
}

TEST_F(Note, APlaintextThatIsNotWhatWasCommittedIsNothing) {
    const NotePlaintext honest = must(create_note_to_address(address, terms, {})).plain;
    const auto opens = [&](const NotePlaintext& claimed, const NotePlaintext& committed) {
        return open_note_for_wallet(bob, must(seal_note(address, claimed, committed.commitment()))).has_value();
    };
    NotePlaintext inflated = honest, uncapped = honest, kept_by_sender = honest;
    inflated.value = 1'000'000'000'000'000'000;
    uncapped.cap.window_used = 0;
    kept_by_sender.owner = throwaway_wallet_keys().spend_owner;

    EXPECT_TRUE(opens(honest, honest));
    EXPECT_FALSE(opens(inflated, honest));
    EXPECT_FALSE(opens(uncapped, honest));
    EXPECT_FALSE(opens(honest, kept_by_sender));
    EXPECT_FALSE(opens(kept_by_sender, kept_by_sender));
}

TEST_F(Note, RefusalsComeInTheirOrder) {
    types::PaymentAddress bad = address;
    const auto refusal = [&](std::size_t memo_size) {
        return outcome(create_note_to_address(bad, terms, Bytes(memo_size)));
    };
    bad.hqc_ek.pop_back();
    EXPECT_EQ(refusal(288), "hybrid encrypt: bad hqc ek length 4513");
    EXPECT_EQ(refusal(289), "note memo is too long");
    bad.mlkem_ek.assign(bad.mlkem_ek.size(), 0xff);
    EXPECT_EQ(refusal(289), "invalid mlkem encapsulation key");
    bad.spend_owner.reset();
    EXPECT_EQ(refusal(289), "this address is an older version and cannot receive. Ask for a new address");
    bad.hqc_ek.clear();
    EXPECT_EQ(refusal(289), "address has no code-based lock");
}

TEST(NotePlaintext, EveryLayoutGivesItsMemo) {
    const std::string head(2 * 72, '0');
    const std::string cap_record = "4e4d3300" + std::string(2 * 20, '0');
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {head.substr(2), std::nullopt},
        {head, ""},
        {head + "aa", "aa"},
        {head + "4e4d32000100aabb", "aa"},
        {head + "4e4d32000300aabb", std::nullopt},
        {head + "4e4d320001", "4e4d320001"},
        {head + cap_record + "0100aabb", "aa"},
        {head + cap_record + "0300aabb", std::nullopt},
        {head + cap_record + "2101" + std::string(2 * 289, '0'), std::nullopt},
        {head + cap_record + "01", cap_record + "01"},
    };
    for (const auto& [bytes, memo] : cases) {
        EXPECT_EQ(decode_note_plaintext(unhex(bytes)).transform([](const auto& note) { return to_hex(note.memo); }),
                  memo)
            << bytes;
    }
}

TEST(Invoice, IsTrimmedAndJudgedByItsCharacters) {
    std::string longest;
    for (int i = 0; i < 64; ++i) longest += "\U0001F600";
    EXPECT_EQ(must(check_invoice_text("\u2003" + longest + " ")), longest);
    EXPECT_EQ(must(check_invoice_text(" \t")), std::nullopt);
    EXPECT_EQ(outcome(check_invoice_text("a\t" + longest)), "invoice must be 64 characters or less");
    for (const char* text : {"a\tb", "a\u0085b", "a\x7f", "a\xff"}) {
        EXPECT_EQ(outcome(check_invoice_text(text)), "invoice must be plain text");
    }
}

TEST(Invoice, IsOnlyAMarkedMemoThatIsText) {
    EXPECT_EQ(text_of(build_invoice_memo("é7")), "INV1:é7");
    EXPECT_EQ(invoice_of_memo(bytes_of("INV1:é7")), "é7");
    for (const char* memo : {"INV1:", "INV1", "inv1:7", "INV1:\xff", "change"})
        EXPECT_EQ(invoice_of_memo(bytes_of(memo)), "");
}

}  // namespace
}  // namespace kov::wallet
