#include "wallet/text/seal.h"

#include <gtest/gtest.h>

#include "samples.h"
#include "support/results.h"

namespace kov::wallet {
namespace {

using namespace samples;
using test::must;
using test::outcome;
using types::MediaKind;
using types::SealedText;
using Kind = Attachment::Kind;

class TextSeal : public testing::Test {
protected:
    SealedText seal_with(const std::optional<Attachment>& attachment, SizeCaps caps = {}) {
        TextMessage full = message;
        full.attachment = attachment ? &*attachment : nullptr;
        full.caps = caps;
        return must(seal_text(full, to_bob, 300)).text;
    }

    const types::PaymentAddress to_bob = payment_address_of(bob().material);
    TextMessage message{alice().payment_address, bob().payment_address, "hi"};
};

TEST_F(TextSeal, EachCopyOpensForItsOwnerAloneAndTheOwnOneCanDropTheOther) {
    const auto copies = must(seal_text_pair(message, to_bob, payment_address_of(alice().material), 300));
    const SealedText& theirs = copies.at(0).text;
    const SealedText& own = copies.at(1).text;
    EXPECT_FALSE(open_sealed_text(alice().material, theirs));
    EXPECT_FALSE(open_sealed_text(bob().material, own));
    EXPECT_FALSE(open_sealed_text(bob().material, theirs).value().pair);
    const TextPair pair = open_sealed_text(alice().material, own).value().pair.value();
    EXPECT_EQ(pair.bind, theirs.bind);
    EXPECT_EQ(types::text_drop_id(pair.token, pair.bind), theirs.drop_commit);
}

TEST_F(TextSeal, AChangedTextDoesNotOpenEvenWithAFreshStamp) {
    const SealedText text = seal_with({});
    const std::function<void(SealedText&)> changes[] = {
        [](SealedText& changed) { changed.drop_commit[0] ^= 1; },
        [](SealedText& changed) { changed.bind[0] ^= 1; },
        [](SealedText& changed) { changed.enc.ciphertext.back() ^= 1; },
        [](SealedText& changed) { changed.enc.ciphertext.resize(3); },
        [](SealedText& changed) { changed.media = MediaKind::Picture; },
    };
    for (const auto& change : changes) {
        SealedText changed = text;
        change(changed);
        types::stamp_sealed_text(changed);
        EXPECT_FALSE(open_sealed_text(bob().material, changed)) << &change - changes;
    }
    SealedText unstamped = text;
    while (types::check_text_stamp(unstamped)) ++unstamped.expires_at;
    EXPECT_FALSE(open_sealed_text(bob().material, unstamped));
}

TEST_F(TextSeal, EachKindHasItsTagAndOpensWhenOnlyItsSizeTellsTheKind) {
    const struct {
        std::optional<Attachment> attachment;
        SizeCaps caps;
        MediaKind media;
        std::string tag;
    } cases[] = {
        {{}, {}, MediaKind::Text, "KOV_TEXT_V1"},
        {{{Kind::Picture, jpeg()}}, {}, MediaKind::Picture, "KOV_PICTURE_V1"},
        {{{Kind::File, pdf(), "a"}}, {3 << 20, 0}, MediaKind::Picture, "KOV_PICTURE_V1"},
        {{{Kind::File, zip(), "a"}}, {}, MediaKind::Video, "KOV_VIDEO_V1"},
    };
    for (const auto& [attachment, caps, media, tag] : cases) {
        SealedText text = seal_with(attachment, caps);
        EXPECT_EQ(text.media, media);
        const crypto::NoteBinding binding{text.bind, to_array<32>(bytes_of(tag + std::string(32 - tag.size(), '_')))};
        EXPECT_TRUE(crypto::open_hybrid_note(bob().material.note_keys,
                                             {text.enc.epk, text.enc.nonce, text.enc.ciphertext}, binding));
        text.media = MediaKind::Text;
        EXPECT_TRUE(open_sealed_text(bob().material, text)) << tag;
    }
}

TEST_F(TextSeal, RefusesWhatCouldNotBeRead) {
    const auto refusal = [&](const std::string& text, std::uint64_t keep, const types::PaymentAddress& to) {
        message.text = text;
        return outcome(seal_text(message, to, keep));
    };
    EXPECT_EQ(refusal("", 300, to_bob), "text is empty");
    EXPECT_EQ(refusal(std::string(16'385, 'x'), 300, to_bob), "text must be 16384 bytes or less");
    for (const char* text : {"a\tb", "a\u009Fb", "a\xFF"}) {
        EXPECT_EQ(refusal(text, 300, to_bob), "text must be plain text");
    }
    EXPECT_EQ(refusal("x", 0, to_bob), "keep time is missing");
    types::PaymentAddress spoilt = to_bob;
    spoilt.mlkem_ek[0] = spoilt.mlkem_ek[1] = 0xFF;
    EXPECT_TRUE(refusal("x", 300, spoilt).starts_with("text seal: "));
    spoilt.hqc_ek.clear();
    EXPECT_EQ(refusal("x", 300, spoilt), "address has no code-based lock");
}

TEST_F(TextSeal, ADecoyLooksLikeItsModel) {
    for (const auto& attachment : {std::optional<Attachment>(), {{Kind::Picture, jpeg()}}, {{Kind::Video, webm()}}}) {
        SealedText model = seal_with(attachment, {3 << 20, 2 << 20});
        model.expires_at = attachment ? 1'800'000'000 : 0;
        model.keep_secs = 600;
        const SealedText decoy = must(make_decoy_text(model));
        EXPECT_EQ(decoy.enc.ciphertext.size(), model.enc.ciphertext.size());
        EXPECT_EQ(std::tie(decoy.media, decoy.expires_at, decoy.keep_secs),
                  std::tie(model.media, model.expires_at, model.keep_secs));
        EXPECT_TRUE(types::check_text_stamp(decoy));
    }
}

}  // namespace
}  // namespace kov::wallet
