// Two ends of a chat. The input is a list of moves: each end may talk, lie in any field, and lose or repeat cells.

#include <set>

#include "crypto/sha256.h"
#include "fuzz/input.h"
#include "fuzz/target.h"
#include "support/results.h"
#include "wallet/chat/messages.h"

namespace kov::fuzz {
namespace {

using wallet::ChatSession;
using wallet::SessionCell;

/// A move's byte is twice its number, plus the end that makes it.
enum class Move : uint8_t { Say, Exchange, Read, Lose, Damage, ForgePart, ForgeMessage, ForgeHeader, ForgeBody, Count };

struct End {
    ChatSession session;
    std::vector<SessionCell> unread{};
    std::set<std::string> said{};
};

class Chat {
public:
    explicit Chat(wallet::StartedSession started = wallet::start_chat_session("b"))
        : ends_{{started.session}, {wallet::accept_chat_session("a", started.invite)}} {}

    /// Tells whether a text arrived.
    bool play(Input input) {
        while (!input.at_end()) {
            const uint8_t byte = input.byte();
            const auto move = static_cast<Move>(byte / 2 % std::to_underlying(Move::Count));
            is_honest_ &= move < Move::ForgePart;
            make(move, ends_[byte % 2], ends_[1 - byte % 2], input);
        }
        return text_arrived_;
    }

private:
    void make(Move move, End& own, End& other, Input& input) {
        switch (move) {
            case Move::Say: {
                const size_t length = input.byte();
                const std::string& text = *own.said.emplace(length * length / 4, 'a' + own.said.size() % 26).first;
                return post(other, wallet::seal_session_text(own.session, text));
            }
            case Move::Exchange: return post(other, wallet::start_key_exchange(own.session));
            case Move::ForgePart: {
                wallet::MessagePart part{wallet::MessageKind{input.byte()}, input.byte(), input.byte(), input.byte()};
                append(part.data, input.take(input.byte() % 8));
                if (const auto cell = wallet::seal_session_cell(own.session, part)) other.unread.push_back(*cell);
                return;
            }
            case Move::ForgeMessage: {
                const wallet::MessageKind kind{input.byte()};
                Bytes message(input.number(2) % 2'048);
                apply_edit(message, input);
                return post(other, wallet::seal_session_message(own.session, kind, message));
            }
            case Move::ForgeHeader: return lie(own.session, input);
            case Move::ForgeBody: return forge_body(own.session, other, input);
            default: return take_cell(move, own, other, input);
        }
    }

    static void post(End& to, const Result<wallet::SessionCells>& cells) {
        if (cells) to.unread.insert(to.unread.end(), cells->begin(), cells->end());
    }

    void take_cell(Move move, End& own, End& other, Input& input) {
        const size_t choice = input.byte();
        if (own.unread.empty()) return;
        const auto place = own.unread.begin() + static_cast<std::ptrdiff_t>(choice % own.unread.size());
        if (move == Move::Damage) {
            Bytes damaged = to_bytes(*place);
            apply_edit(damaged, input);
            if (!bytes_equal(damaged, *place)) check_refused(own.session, damaged);
            return;
        }
        const SessionCell cell = *place;
        own.unread.erase(place);
        if (move == Move::Read) read(own, other, cell);
    }

    static void check_refused(const ChatSession& session, ByteView cell) {
        ChatSession after = session;
        ensure(!wallet::open_session_cell(after, cell), "a changed or repeated cell opens");
        ensure(after == session, "a refused cell changes the session");
    }

    void read(End& own, End& other, const SessionCell& cell) {
        const auto opened = wallet::open_session_cell(own.session, cell);
        ensure(own.session.skipped_keys.size() <= 64 && own.session.received_counters.size() <= 64 &&
                   own.session.partial_messages.size() <= 8 && own.session.epoch_keys.size() <= 3,
               "a session grows without bound");
        if (!opened) return;
        check_refused(own.session, cell);
        post(other, opened->replies);
        if (!opened->text) return;
        ensure(!is_honest_ || other.said.contains(*opened->text), "a text reads back differently");
        text_arrived_ = true;
    }

    /// These go into the header of the next cell.
    static void lie(ChatSession& session, Input& input) {
        switch (input.byte() % 6) {
            case 0: session.send_index = static_cast<uint32_t>(input.number(4)); break;
            case 1: session.previous_send_count = static_cast<uint32_t>(input.number(4)); break;
            case 2: session.send_counter += input.byte(); break;
            case 3: session.epoch = session.epoch_keys.back().epoch = input.byte(); break;
            case 4: session.ratchet_public = {input.byte()}; break;
            case 5: session.needs_ratchet = true; break;
        }
    }

    /// Derives the cell's key as the sender does, to seal a body that the sender would never write.
    static void forge_body(ChatSession& session, End& to, Input& input) {
        constexpr size_t TAG_AT = 4, HEADER_AT = 12, BODY_AT = 70;
        if (session.needs_ratchet || !session.send_chain_key) return;
        const auto step = crypto::hkdf_sha256<88>(bytes_of("wym.lottera.pf.gove"), *session.send_chain_key,
                                                  bytes_of("kov.session.ck.v1"));
        const auto key = crypto::hkdf_sha256<32>(session.epoch_keys.back().key, ByteView(step).subspan(32, 32),
                                                 bytes_of("kov.session.body.v1"));
        auto cell = wallet::seal_session_cell(session, {});
        if (!cell) return;
        const ByteSpan bytes = *cell;
        Bytes body(bytes.size() - BODY_AT - crypto::AEAD_TAG_BYTES);
        copy_bytes(body, input.take(8));
        crypto::aead_seal_into(bytes.subspan(BODY_AT), key, to_array<24>(ByteView(step).last(24)),
                               concat(bytes.first(BODY_AT).subspan(HEADER_AT), bytes.first(HEADER_AT).subspan(TAG_AT)),
                               body);
        to.unread.push_back(*cell);
    }

    End ends_[2];
    bool is_honest_ = true;
    bool text_arrived_ = false;
};

bool run(ByteView moves) {
    return Chat().play(Input(moves));
}

Seeds seeds() {
    const auto a = [](Move move) { return static_cast<uint8_t>(2 * std::to_underlying(move)); };
    const auto b = [&](Move move) { return static_cast<uint8_t>(a(move) + 1); };
    const Bytes a_reads{a(Move::Read), 0};
    const Bytes b_reads{b(Move::Read), 0};
    return {
        concat(Bytes{a(Move::Say), 60, b(Move::Read), 1}, b_reads, Bytes{b(Move::Say), 9}, a_reads),
        concat(Bytes{a(Move::Exchange)}, b_reads, b_reads, a_reads, a_reads, b_reads, Bytes{b(Move::Say), 9}, a_reads),
        concat(Bytes{a(Move::ForgePart), 1, 0, 0, 1, 1, 'x'}, b_reads),
        concat(Bytes{a(Move::ForgeMessage), 1, 17, 0, 0, 0, 0, 0, 0, 1}, b_reads),
        concat(Bytes{a(Move::ForgeHeader), 2, 5, a(Move::Say), 9, b(Move::Damage), 0, 0, 9, 0, 0, 0, 1}, b_reads),
        concat(Bytes{a(Move::ForgeBody), 1, 0, 0, 0, 1, 1, 0, 'x'}, b_reads)};
}

}  // namespace

extern const Target CHAT{"chat", run, seeds, 128};

}  // namespace kov::fuzz
