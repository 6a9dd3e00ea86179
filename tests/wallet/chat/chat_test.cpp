#include "wallet/chat/chat.h"

#include <gmock/gmock.h>

#include "crypto/sha256.h"
#include "platform/whole_file.h"
#include "support/data.h"
#include "support/results.h"

namespace kov::wallet {
namespace {

using test::must;
using test::outcome;
using testing::ElementsAre;
using testing::IsEmpty;

SessionCell say(ChatSession& session, std::string_view text) {
    return must(seal_session_text(session, text)).at(0);
}

/// The text that the cell completes, or the refusal.
std::string hear(ChatSession& session, ByteView cell) {
    const auto opened = open_session_cell(session, cell);
    return opened ? opened->text.value_or("") : outcome(opened);
}

SessionCells deliver(ChatSession& session, const SessionCells& cells) {
    SessionCells replies;
    for (const SessionCell& cell : cells) {
        for (const SessionCell& reply : must(open_session_cell(session, cell)).replies) replies.push_back(reply);
    }
    return replies;
}

class Session : public testing::Test {
protected:
    void exchange_keys() { deliver(bob, deliver(alice, deliver(bob, must(start_key_exchange(alice))))); }
    SessionCell part(std::uint16_t id, std::uint8_t index, std::uint8_t count, std::string_view data) {
        return must(
            seal_session_cell(alice, {MessageKind::Text, id, index, count, concat<SecretBytes>(bytes_of(data))}));
    }

    StartedSession started = start_chat_session("bob");
    ChatSession& alice = started.session;
    ChatSession bob = accept_chat_session("alice", started.invite);
};

TEST_F(Session, OpensCellsThatWereMadeElsewhere) {
    const Bytes cells = must(platform::read_file(test::data_path("chat/cells.bin")));
    const auto cell = [&](std::size_t index) { return ByteView(cells).subspan(800 * index, 800); };
    const auto key_of = [](std::uint8_t fill) { return SessionKey(Bytes(32, fill)); };
    bob =
        accept_chat_session("", SessionInvite(concat(test::counting_bytes(32), crypto::x25519_public_key(key_of(1)))));
    bob.ratchet_secret = key_of(3);
    EXPECT_EQ(hear(bob, cell(1)), "second");
    EXPECT_EQ(hear(bob, cell(0)), "first");

    bob.exchange_state = KeyExchangeState::Replied;
    bob.exchange_epoch = 1;
    ChatSession misled = bob;
    EXPECT_EQ(hear(misled, cell(2)), "key exchange confirmation is wrong");
    bob.exchange_secret = key_of(4);
    EXPECT_EQ(hear(bob, cell(2)), "");
    EXPECT_EQ(bob.epoch, 1);
}

TEST_F(Session, RefusesAChangedOrReplayedCellAndStaysAsItWas) {
    const SessionCell cell = say(bob, "once");
    const ChatSession before = alice;
    for (const auto& [offset, refusal] : {std::pair{3, "not a session cell"},
                                          {4, "cell is not for this session"},
                                          {12, "cell did not open"},
                                          {69, "cell did not open"},
                                          {70, "cell did not open"},
                                          {799, "cell did not open"}}) {
        SessionCell changed = cell;
        changed.at(offset) ^= 1;
        EXPECT_EQ(hear(alice, changed), refusal) << offset;
    }
    EXPECT_EQ(hear(alice, ByteView(cell).first(799)), "not a session cell");
    EXPECT_TRUE(alice == before);
    EXPECT_EQ(hear(bob, cell), "cell is not for this session");
    EXPECT_EQ(hear(alice, cell), "once");
    EXPECT_EQ(hear(alice, cell), "cell is not for this session");
}

TEST_F(Session, TakesCellsInAnyOrderAcrossRatchetSteps) {
    const SessionCells early{say(alice, "0"), say(alice, "1"), say(alice, "2"), say(alice, "3")};
    EXPECT_EQ(hear(bob, early[2]), "2");
    const auto first_key = alice.ratchet_public;
    EXPECT_EQ(hear(alice, say(bob, "reply")), "reply");
    EXPECT_EQ(hear(bob, say(alice, "4")), "4");
    EXPECT_NE(alice.ratchet_public, first_key);
    EXPECT_EQ(hear(bob, early[2]), "cell is not for this session");
    for (const int index : {3, 0, 1}) EXPECT_EQ(hear(bob, early.at(index)), std::to_string(index));
    EXPECT_EQ(bob.receive_counter, 5U);
    EXPECT_THAT(bob.skipped_keys, IsEmpty());
}

TEST_F(Session, LooksSixtyFourCellsAhead) {
    SessionCells cells;
    for (int index = 0; index <= 64; ++index) cells.push_back(say(alice, std::to_string(index)));
    EXPECT_EQ(hear(bob, cells[64]), "cell is not for this session");
    for (const int index : {63, 0, 64, 1}) EXPECT_EQ(hear(bob, cells.at(index)), std::to_string(index));
}

TEST_F(Session, RefusesAPeerThatBreaksTheRatchet) {
    const SessionCell honest = say(alice, "a");
    EXPECT_EQ(hear(bob, honest), "a");
    const auto forged = [&](auto change) {
        ChatSession forger = alice;
        change(forger);
        return hear(bob, say(forger, "x"));
    };
    EXPECT_EQ(forged([](ChatSession& forger) { forger.send_index = 0; }), "this cell was already used");
    EXPECT_EQ(forged([](ChatSession& forger) { forger.send_index = UINT32_MAX; }), "too many cells were lost in a row");
    EXPECT_EQ(forged([](ChatSession& forger) { forger.ratchet_public = {}; }), "peer ratchet key has small order");

    bob.peer_ratchet_public = crypto::X25519PublicKey{};
    const ChatSession before = bob;
    EXPECT_EQ(outcome(seal_session_text(bob, "x")), "peer ratchet key has small order");
    EXPECT_TRUE(bob == before);
}

TEST_F(Session, CutsAndJoinsLongMessages) {
    std::string text;
    for (int number = 0; text.size() < 10'605; ++number) text += std::to_string(number);
    text.resize(10'605);
    EXPECT_EQ(outcome(seal_session_text(alice, text + "x")),
              "this is too long for a session message (about 10605 bytes at most). Send it as a full sealed text.");
    const SessionCells cells = must(seal_session_text(alice, text));
    ASSERT_EQ(cells.size(), 15U);
    for (std::size_t index = 14; index > 0; --index) EXPECT_EQ(hear(bob, cells[index]), "");
    EXPECT_EQ(hear(bob, cells[0]), text);
}

TEST_F(Session, CopesWithPartsAndMessagesThatMakeNoSense) {
    for (const SessionCell& cell : {part(1, 0, 16, "x"), part(1, 2, 2, "x"), part(1, 0, 0, "x")}) {
        EXPECT_EQ(hear(bob, cell), "");
    }
    EXPECT_THAT(bob.partial_messages, IsEmpty());
    for (std::uint16_t id = 0; id < 9; ++id) hear(bob, part(id, 0, 2, "a"));
    EXPECT_EQ(hear(bob, part(1, 1, 2, "b")), "ab");
    EXPECT_EQ(hear(bob, part(0, 1, 2, "b")), "") << "the ninth message pushed the first one out";
    EXPECT_EQ(hear(bob, part(2, 0, 1, "c")), "c") << "another count starts the message anew";

    for (const auto& [kind, refusal] : {std::pair{1, "text is not valid"},
                                        {2, "key exchange is the wrong size"},
                                        {3, "key exchange is the wrong size"},
                                        {4, "key exchange is the wrong size"},
                                        {5, "unknown cell kind"}}) {
        const auto cells = must(seal_session_message(alice, static_cast<MessageKind>(kind), bytes_of("\xC0\x80")));
        EXPECT_EQ(hear(bob, cells.at(0)), refusal);
    }
}

TEST_F(Session, MovesToANewEpochEvenWhenBothEndsOffer) {
    const SessionCells from_alice = must(start_key_exchange(alice));
    EXPECT_EQ(outcome(start_key_exchange(alice)), "a key exchange is already running");
    EXPECT_THAT(deliver(alice, must(start_key_exchange(bob))), IsEmpty());
    const SessionCells confirmation = deliver(alice, deliver(bob, from_alice));
    const auto epoch_key =
        crypto::hkdf_sha256<32>(bob.epoch_keys[0].key, bob.exchange_secret, bytes_of("kov.session.pq.v1\1"));
    EXPECT_TRUE(alice.epoch_keys.back() == (EpochKey{1, epoch_key}));

    EXPECT_EQ(hear(bob, say(alice, "ahead of the confirmation")), "ahead of the confirmation");
    EXPECT_EQ(bob.epoch, 0);
    deliver(bob, confirmation);
    EXPECT_EQ(bob.epoch, 1);
    EXPECT_EQ(hear(alice, say(bob, "after")), "after");
}

TEST_F(Session, KeepsTheKeysOfThreeEpochs) {
    const SessionCells late{say(alice, "a"), say(alice, "b")};
    exchange_keys();
    exchange_keys();
    EXPECT_EQ(hear(bob, late[0]), "a");
    exchange_keys();
    EXPECT_EQ(hear(bob, late[1]), "cell is from a key epoch this wallet does not hold");
}

std::vector<types::SealedText> texts_of(const std::vector<OutgoingText>& items) {
    std::vector<types::SealedText> texts;
    for (const OutgoingText& item : items) texts.push_back(item.text);
    return texts;
}

TEST(Chat, InvitesWithTheFirstLineThenTalksInCellsAndRekeys) {
    const WalletKeys alice = derive_wallet_key_set(WalletSeed(Bytes(32, 1)));
    const WalletKeys bob = derive_wallet_key_set(WalletSeed(Bytes(32, 2)));
    ChatState sending;
    ChatState receiving;
    const auto send = [&](const std::string& text, UnixTime now = 1'000) {
        return must(sending.send(alice, bob.payment_address, text, 300, now));
    };
    const auto first = send("hello");
    ASSERT_EQ(first.size(), 2U);
    receiving.accept_invitation(alice.payment_address, open_sealed_text(bob.material, first[0].text)->invite.value());

    // Newest first, so that most cells lie beyond the window when they are first met.
    std::vector<types::SealedText> cells;
    for (int line = 0; line < 70; ++line) {
        for (const OutgoingText& item : send(std::to_string(line))) {
            EXPECT_EQ(types::text_drop_id(item.drop_token, item.text.bind), item.text.drop_commit);
            EXPECT_TRUE(types::check_text_stamp(item.text));
            cells.insert(cells.begin(), item.text);
        }
    }
    EXPECT_EQ(cells.size(), 72U) << "an offer of two cells goes before the 65th line";
    const ChatReceipt receipt = receiving.receive(cells, 600, 1'000);
    ASSERT_EQ(receipt.lines.size(), 70U);
    EXPECT_EQ(receipt.lines[0].peer, alice.payment_address);
    EXPECT_EQ(receipt.lines[0].expires_at, 1'600U);
    EXPECT_THAT(receiving.receive(cells, 600, 1'000).lines, IsEmpty());
    receiving.receive(texts_of(sending.receive(texts_of(receipt.replies), 300, 1'000).replies), 600, 1'000);
    EXPECT_THAT(receiving.receive(texts_of(send("rekeyed")), 600, 1'000).lines,
                ElementsAre(testing::Field(&ChatLine::text, "rekeyed")));

    const auto long_line = send(std::string(10'606, 'x'));
    ASSERT_EQ(long_line.size(), 1U);
    EXPECT_FALSE(open_sealed_text(bob.material, long_line[0].text).value().invite);
    EXPECT_EQ(send("the session has ended", 1'300).size(), 2U);
}

}  // namespace
}  // namespace kov::wallet
