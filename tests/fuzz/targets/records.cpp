// Every JSON record, peer messages included, and the reader's shortcut against its general path.

#include "base/json/value.h"
#include "fuzz/input.h"
#include "fuzz/target.h"
#include "net/peer_msg.h"
#include "node/governance/sealer_files.h"
#include "node/store/store_policy.h"
#include "support/blocks.h"
#include "support/data.h"
#include "support/folder_files.h"
#include "types/authority_seal.h"
#include "wallet/keystore.h"
#include "wallet/two_path.h"

namespace kov::fuzz {
namespace {

using namespace types;
using test::must;

template <class T>
bool writes_back(ByteView input) {
    const Result<T> value = json::parse<T>(input);
    if (!value) return false;
    const std::string text = json::to_compact(*value);
    ensure(json::compact_size(*value) == text.size(), "the measured size is not the written one");
    for (const std::string& written : {text, json::to_pretty(*value)}) {
        const T again = must(json::parse<T>(bytes_of(written)));
        ensure(json::to_compact(again) == text, "a record writes back differently");
        if constexpr (std::equality_comparable<T>) ensure(again == *value, "a record reads back differently");
    }
    return true;
}

template <class... Records>
bool any_writes_back(ByteView input) {
    return (writes_back<Records>(input) + ...) > 0;
}

bool peer_message_writes_back(ByteView input) {
    const auto message = net::peer_msg_from_json_bytes(input);
    if (!message) return false;
    const std::string text = net::peer_msg_to_json(*message);
    ensure(net::peer_msg_to_json(must(net::peer_msg_from_json_bytes(bytes_of(text)))) == text,
           "a peer message writes back differently");
    return true;
}

bool offer_file_writes_back(ByteView input) {
    const auto offer = node::parse_sealer_offer(text_of(input));
    if (!offer) return false;
    ensure(must(node::parse_sealer_offer(node::sealer_offer_text(*offer))) == *offer,
           "an offer reads back differently");
    return true;
}

/// Wider numbers never take the shortcut for lists of bytes.
bool byte_list_matches_general_reader(ByteView input) {
    const auto bytes = json::parse<Bytes>(input);
    const auto numbers = json::parse<std::vector<uint16_t>>(input);
    const bool are_bytes = numbers && std::ranges::all_of(*numbers, [](uint16_t number) { return number <= 255; });
    ensure(bytes.has_value() == are_bytes, "the two readers of a byte list disagree on its form");
    ensure(!bytes || std::ranges::equal(*bytes, *numbers), "the two readers of a byte list disagree on its content");
    return are_bytes;
}

bool run(ByteView input) {
    writes_back<json::Value>(input);
    const bool is_record =
        any_writes_back<Block, Tx, SealedText, AuthoritySeal, SealerAdd, AuthorityDisk, TrafficSchedule,
                        MediaFeeSchedule, MixDirectory, MeshRegistry, MinerConfig, Economy, node::StorePolicy,
                        wallet::KeystoreFile, wallet::TwoPathRecord>(input);
    return is_record + peer_message_writes_back(input) + offer_file_writes_back(input) +
               byte_list_matches_general_reader(input) >
           0;
}

Seeds seeds() {
    Seeds seeds;
    for (const char* name : {"authority", "bare-block", "block", "economy", "media-fees", "mesh", "miner",
                             "mix-directory", "seal", "slh-seal", "traffic-caps"}) {
        seeds.push_back(text_bytes(test::file_text(test::data_path(fmt::format("records/{}.json", name)))));
    }
    const SealedText text = test::sample_text(1);
    for (const std::string& record :
         {json::to_compact(test::counting_bytes(300)), json::to_compact(text), json::to_compact(Tx{}),
          json::to_compact(node::StorePolicy{}), json::to_compact(wallet::KeystoreFile{.kdf = "\"\n\u00e9\U0001F600"}),
          json::to_compact(wallet::TwoPathRecord{}), node::sealer_offer_text({})}) {
        seeds.push_back(text_bytes(record));
    }
    using namespace net::msg;
    for (const net::PeerMsg& message : std::initializer_list<net::PeerMsg>{
             Hello{}, GetBlocks{}, Blocks{{Block{}}}, NewBlock{}, Status{}, Cover{"00"}, GetTexts{{text.bind}},
             Texts{{text}}, HsVote{}, HsNewView{.locked = BlockId{}}, GetMixDir{}, MixDir{{MixHopAd{}}},
             GetTrafficCaps{}, TrafficCaps{}, GetTextPacks{{text.bind}}, TextPacks{{{text.bind, {text}}}}}) {
        seeds.push_back(text_bytes(net::peer_msg_to_json(message)));
    }
    return seeds;
}

}  // namespace

extern const Target RECORDS{"records", run, seeds, 8'192, true};

}  // namespace kov::fuzz
