// Mix packets, with any routing record and any cell inside, and the advertisements of hops.

#include <set>

#include "base/hex.h"
#include "base/json/json.h"
#include "base/utf8.h"
#include "fuzz/forger.h"
#include "fuzz/input.h"
#include "net/mix/delays.h"
#include "net/mix/directory.h"
#include "net/mix/relay.h"
#include "net/mix/route_picker.h"
#include "net/mix/sealed_texts.h"
#include "node/chain_store.h"
#include "support/blocks.h"
#include "support/results.h"

namespace kov::fuzz {
namespace {

using net::MixCell;
using net::MixPacket;
using test::must;
namespace step = net::mix_step;

enum class Kind : uint8_t { Packet, Record, Cells, Message, Count };

const net::MixKeyRing& ring(size_t number = 0) {
    static const net::MixKeyRing rings[] = {must(net::mix_key_ring_from_secret(Bytes(64, 1))),
                                            must(net::mix_key_ring_from_secret(Bytes(32, 2))),
                                            must(net::mix_key_ring_from_secret(Bytes(32, 3)))};
    return rings[number];
}

/// One hop stands for all three of a route.
MixPacket wrap(const MixCell& cell) {
    static const net::MixHop hop{"127.0.0.1:1", crypto::xwing_public_key(ring().keys.front())};
    return must(net::build_mix_packet({hop, hop, hop}, {}, cell));
}

Result<net::MixStep> follow(net::MixRelay& relay, ByteView packet) {
    const net::MixStep next = KOV_TRY(relay.process(packet));
    ensure(!relay.process(packet), "a packet is taken twice");
    const auto* forward = std::get_if<step::Forward>(&next);
    if (!forward) return next;
    ensure(forward->hold <= net::MAX_MIX_DELAY && !forward->address.empty() && is_utf8(forward->address),
           "a packet is forwarded against the rules");
    return follow(relay, forward->packet);
}

net::MixRelay& abused_relay() {
    static net::MixRelay relay(ring());
    return relay;
}

bool send_edited_packet(ByteView edits) {
    const MixPacket packet = wrap(net::make_cover_cell());
    const Bytes changed = edited(to_bytes(packet), edits);
    const bool arrived = follow(abused_relay(), changed).has_value();
    ensure(arrived == bytes_equal(changed, packet), "a changed packet arrives");
    return arrived;
}

bool send_forged_record(Input input) {
    MixPacket packet = wrap(net::make_cover_cell());
    const ByteSpan sealed = ByteSpan(packet).first(net::MIX_SLOT_BYTES).subspan(crypto::XWING_CIPHERTEXT_BYTES);
    Bytes record(sealed.size() - crypto::AEAD_TAG_BYTES);
    copy_bytes(record, input.take(record.size()));
    crypto::aead_seal_into(sealed, must(net::open_mix_slot(ring(), packet)).keys.slot, crypto::ChaChaNonce{},
                           bytes_of("WUT-DAF/8/slot"), record);
    return follow(abused_relay(), packet).has_value();
}

/// Each is a wait and the fields of a cell. Only the last pays for the three layers.
bool send_forged_cells(Input input) {
    constexpr size_t FIELDS_AT = 16, FIELD_BYTES = 15;
    net::MixReassembly reassembly;
    std::chrono::steady_clock::time_point now;
    MixCell cell{};
    bool completed = false;
    while (!input.at_end()) {
        now += std::chrono::seconds(input.byte());
        copy_bytes(ByteSpan(cell).subspan(FIELDS_AT), input.take(FIELD_BYTES));
        const auto fragment = net::read_mix_fragment(cell);
        const auto message = fragment ? reassembly.add(*fragment, now) : std::nullopt;
        ensure(!message || message->size() <= fragment->count * net::MIX_CELL_DATA_BYTES, "a message is too large");
        completed |= message.has_value();
    }
    must(follow(abused_relay(), wrap(cell)));
    return completed;
}

bool send_message(ByteView message) {
    static net::MixRelay relay(ring());
    const auto cells = net::cut_mix_message(message);
    if (!cells) return false;
    net::MixStep last;
    for (auto cell = cells->rbegin(); cell != cells->rend(); ++cell) last = must(follow(relay, wrap(*cell)));
    ensure(bytes_equal(std::get<step::Deliver>(last).message, message), "a message reads back differently");

    const BaseFolder data;
    node::ChainStore store(data.path(), types::ChainNet::Lab, base_clock());
    const std::string line = net::mix_exit_hop_deliver(store, message);
    ensure(printable(line) == line, "the operator's line can steer a terminal");
    const auto body = store.text_store().load_body(test::sample_text(2).bind);
    ensure(!body || *body == test::sample_text(2), "a stored body is not the named one");
    return body.has_value();
}

bool send_packet(ByteView bytes) {
    Input input(bytes);
    switch (static_cast<Kind>(input.byte() % std::to_underlying(Kind::Count))) {
        case Kind::Packet: return send_edited_packet(input.take_rest());
        case Kind::Record: return send_forged_record(input);
        case Kind::Cells: return send_forged_cells(input);
        default: return send_message(input.take_rest());
    }
}

Seeds packet_seeds() {
    const auto half = [](uint8_t index) { return Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0, index, 0, 2, 3, 0}; };
    return {tagged(Kind::Packet, tagged(Edit::Flip, Bytes(5))),
            tagged(Kind::Record, concat(bytes_of("\3a:1"), Bytes(68))), tagged(Kind::Cells, concat(half(1), half(0))),
            tagged(Kind::Message, json::to_compact_bytes(std::vector{test::sample_text(1), test::sample_text(2)}))};
}

/// In `pk`, the characters X, Y and Z stand for the keys of three hops. An `auth` of one of them has that hop sign, and
/// `sig` is then a list of edits to the signature's text.
void forge_ad(types::MixHopAd& ad) {
    constexpr std::string_view HOPS = "XYZ";
    if (const size_t place = ad.pk.find_first_of(HOPS); place != std::string::npos) {
        ad.pk.replace(place, 1, net::mix_public_key_hex(ring(HOPS.find(ad.pk[place]))));
    }
    // A number beyond the first tree would cost a new one.
    if (ad.auth.size() != 1 || !HOPS.contains(ad.auth) || ad.seq >> crypto::XMSS_TREE_HEIGHT != 0) return;
    const auto signed_ad = net::sign_mix_hop_ad(ad, ring(HOPS.find(ad.auth)).ad_seed);
    if (!signed_ad) return;
    ad.auth = signed_ad->auth;
    ad.sig = ad.sig.empty() ? signed_ad->sig : to_hex(edited(from_hex(signed_ad->sig).value(), bytes_of(ad.sig)));
}

bool take_ads(ByteView input) {
    auto ads = json::parse<std::vector<types::MixHopAd>>(input);
    if (!ads) return false;
    const UnixTime now = test::GENESIS_TIME;
    const test::TempFolder data;
    for (types::MixHopAd& ad : *ads) {
        forge_ad(ad);
        ignore_failure(net::parse_mix_hop(ad.addr + "=" + ad.pk));
    }
    const size_t count = must(net::add_to_mix_directory(data.path(), *ads, now, net::IfUnreadable::Fail));

    const std::vector<types::MixHopAd> held = must(net::load_mix_directory(data.path(), now)).hops;
    std::set<Bytes> keys;
    for (const types::MixHopAd& ad : held) {
        ensure(std::ranges::count(*ads, ad) > 0 && ad.until >= now, "an advertisement reads back differently");
        keys.insert(from_hex(trim(ad.pk)).value());
    }
    ensure(held.size() == count, "the directory reads back differently");
    const auto route = net::pick_mix_route(data.path(), now);
    ensure(route.has_value() == (keys.size() >= net::MIX_ROUTE_HOPS), "a route does not have three different hops");
    if (route) ignore_failure(net::build_mix_packet(*route, {}, net::make_cover_cell()));
    return count > 0;
}

Seeds ad_seeds() {
    const auto ad = [](const char* hop, uint64_t seq) {
        return types::MixHopAd{fmt::format("10.0.0.{}:9", seq), hop, seq, test::GENESIS_TIME + 60, hop, ""};
    };
    return {json::to_compact_bytes(std::vector{ad("X", 1), ad("X", 2)}),
            json::to_compact_bytes(std::vector{ad("X", 1), ad("Y", 2), ad("Z", 3)})};
}

}  // namespace

extern const Target MIX_PACKET{"mix_packet", send_packet, packet_seeds, 2'048, true};
extern const Target MIX_ADS{"mix_ads", take_ads, ad_seeds, 600, true};

}  // namespace kov::fuzz
