#include "wallet/text/inbox.h"

#include "node/folder_test.h"
#include "node/local_commit.h"
#include "node/text_bodies.h"
#include "samples.h"
#include "wallet/text/clear.h"
#include "wallet/text/send.h"

namespace kov::wallet {
namespace {

using namespace samples;
using test::must;
using test::outcome;
using Reach = ClearPlan::Reach;

class Inbox : public node::FolderTest {
protected:
    Inbox() { test::mine_block(node); }

    void send(const WalletKeys& from, const WalletKeys& to, std::string text, std::string keep = "14d") {
        const TextOrder order{.to = {to.payment_address}, .text = std::move(text), .keep = std::move(keep)};
        const TextDraft draft = must(draft_text(order, node, "default"));
        must(post_texts(node, must(seal_draft(order, draft, node, "default", from)).texts));
    }

    /// What is left to read, each text with a blank behind it.
    std::string inbox(const WalletKeys& keys) {
        std::string lines;
        const auto add = [&](const types::SealedText&, const OpenedText& opened) { lines += opened.text + " "; };
        must(read_inbox(node, "default", keys, {.on_text = add, .on_line = {}}));
        return lines;
    }

    node::NodeState node = open();
};

TEST_F(Inbox, ATextGoesStraightAfterABlockOrAWeekLaterAndLastsByTheClock) {
    const UnixTime start = clock.now();
    send(alice(), bob(), "soon");
    EXPECT_EQ(node::chain_time(node.view), start + 60);

    clock.advance(7 * 86'400);
    send(alice(), bob(), "late", "5m");
    EXPECT_EQ(node::chain_time(node.view), start + 660);
    EXPECT_EQ(types::text_end_time(node::collect_chain_texts_with_bodies(node).back()), clock.now() + 300);
    EXPECT_EQ(inbox(bob()), "soon late ");
    clock.advance(300);
    EXPECT_EQ(inbox(bob()), "soon ");
}

TEST_F(Inbox, AnEndedTextIsInNoFile) {
    send(alice(), bob(), "brief", "5m");
    const std::vector<types::SealedText> texts = node::collect_chain_texts_with_bodies(node);
    ASSERT_EQ(texts.size(), 8U);
    clock.set(texts[0].expires_at - 1);
    EXPECT_EQ(inbox(bob()), "brief ");
    EXPECT_TRUE(holds_body(texts[0]));
    clock.advance(1);
    EXPECT_EQ(inbox(bob()), "");
    for (const types::SealedText& text : texts) EXPECT_FALSE(holds_body(text));
}

TEST_F(Inbox, ClearTakesWhatItsPlanReaches) {
    send(alice(), bob(), "a1");
    send(bob(), alice(), "b1");
    EXPECT_EQ(outcome(clear_texts(node, alice(), {Reach::WholeChat, short_address(), {}, true})),
              "No messages in that chat can be deleted.");
    must(clear_texts(node, alice(), {Reach::SentToPeer, bob().payment_address, {}, false}));
    EXPECT_EQ(inbox(alice()) + inbox(bob()), "b1 a1 b1 ");
    must(clear_texts(node, bob(), {Reach::WholeChat, alice().payment_address, {}, true}));
    EXPECT_EQ(inbox(alice()) + inbox(bob()), "");
    EXPECT_EQ(outcome(clear_texts(node, bob(), {Reach::EveryChat, "", {}, true})), "No messages to delete.");
}

TEST_F(Inbox, AStrangersForgedPairDoesNotStopAClear) {
    send(bob(), alice(), "real");
    const types::TextBind bobs_copy = node::collect_chain_texts(node).at(1).bind;
    std::vector<types::SealedText> forged;
    for (const TextPair& pair : {TextPair{{1}, {2}}, TextPair{bobs_copy, {2}}}) {
        const TextMessage message{alice().payment_address, bob().payment_address, "forged"};
        forged.push_back(must(seal_text(message, payment_address_of(alice().material), 3'600, pair)).text);
    }
    must(post_texts(node, forged));

    const ClearReport report = must(clear_texts(node, alice(), {Reach::EveryChat, "", {}, true}));
    EXPECT_EQ(std::tuple(report.dropped, report.paired, report.own), std::tuple(3U, 0U, 3U));
    EXPECT_EQ(inbox(alice()) + inbox(bob()), "real ");
}

TEST_F(Inbox, ATextSlippedInUnderAnothersBindNeitherStopsAClearNorSavesThatText) {
    send(alice(), bob(), "real");
    const TextMessage message{.return_address = bob().payment_address, .text = "slipped"};
    types::SealedText slipped = node::collect_chain_texts(node).at(0);
    const SecretBytes container = must(write_text_container(message, {7}, std::nullopt));
    const types::PaymentAddress to = payment_address_of(alice().material);
    const crypto::NoteBinding binding{slipped.bind, to_array<32>(bytes_of("KOV_TEXT_V1_____________________"))};
    const auto sealed = must(crypto::seal_note_hybrid_v2(to.x25519_pk, must(crypto::mlkem_ek_from_bytes(to.mlkem_ek)),
                                                         to.hqc_ek, binding, container));
    slipped.enc = {sealed.epk, sealed.nonce, sealed.ciphertext};
    slipped.drop_commit = types::text_drop_id({7}, slipped.bind);
    slipped.body_hash = {};
    while (!types::check_text_stamp(slipped)) ++slipped.stamp;
    must(node::try_commit_next_block(node, [&](types::Block& block) {
        block.texts = {slipped};
        block.text_root = types::text_root_v1(block.texts);
        return Result<void>();
    }));
    ASSERT_EQ(inbox(alice()), "real slipped ");

    must(clear_texts(node, alice(), {Reach::EveryChat, "", {}, true}));
    EXPECT_EQ(inbox(alice()) + inbox(bob()), "");
}

TEST_F(Inbox, ABodyThatItsEntryDoesNotNameIsNeverRead) {
    send(alice(), bob(), "kept");
    send(alice(), bob(), "changed");
    // With another epk beside it, the ciphertext still opens under the entry's own, but the body's hash is wrong.
    for (const types::SealedText& entry : node.view.tip()->block().texts) {
        types::SealedText body = node.text_store().load_body(entry.bind).value();
        node.text_store().shred_body(body.bind);
        body.enc.epk[0] ^= 1;
        must(node.text_store().store_body(body));
    }
    EXPECT_EQ(inbox(bob()), "kept ");
}

TEST(ClearPlan, FollowsFromTheOptions) {
    const std::string bind(64, 'A');
    const std::pair<ClearOrder, Reach> plans[] = {
        {{.peer = "p"}, Reach::Local},
        {{.how = "0", .bind = " " + bind}, Reach::Local},
        {{.peer = "p", .how = "00", .bind = " "}, Reach::SentToPeer},
        {{.peer = "p", .how = "0000", .both = true}, Reach::WholeChat},
        {{.how = "00", .bind = bind}, Reach::WholeChat},
        {{.how = "0", .bind = bind, .both = true}, Reach::WholeChat},
        {{.how = "0", .all = true}, Reach::EveryChat},
    };
    for (const auto& [order, reach] : plans) EXPECT_EQ(must(plan_clear(order)).reach, reach);
    const std::pair<ClearOrder, std::string_view> refusals[] = {
        {{.bind = "abc", .all = true}, "That message is not on the chain."},
        {{}, "Name the chat to hide."},
        {{.peer = "p", .both = true}, "clear how must be 0, 00, or 0000"},
        {{.peer = "p", .how = "000"}, "clear how must be 0, 00, or 0000"},
        {{.how = "00"}, "Name the chat, or delete every message."},
    };
    for (const auto& [order, refusal] : refusals) EXPECT_EQ(outcome(plan_clear(order)), refusal);
}

TEST_F(Inbox, TheScannerCountsATextOnceWhenItsBodyIsThere) {
    send(alice(), bob(), "old");
    TextScanner scanner;
    scanner.skip_present(node);
    const auto news = [&] { return scanner.update(bob().material, node); };
    send(alice(), derive_wallet_key_set(WalletSeed()), "not his");
    EXPECT_EQ(news(), 0U);

    send(alice(), bob(), "new");
    const types::SealedText body = node.text_store().load_body(node.view.tip()->block().texts[0].bind).value();
    node.text_store().shred_body(body.bind);
    EXPECT_EQ(news(), 0U);
    must(node.text_store().store_body(body));
    EXPECT_EQ(news(), 1U);
    EXPECT_EQ(news(), 0U);

    const node::ChainView whole = node.view;
    node.view.rewind(whole.height() - 1);
    EXPECT_EQ(news(), 0U);
    node.view = whole;
    EXPECT_EQ(news(), 1U) << "it came back with its branch";
}

}  // namespace
}  // namespace kov::wallet
