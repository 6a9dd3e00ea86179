#include "net/peer_msg.h"

#include "base/json/json.h"
#include "base/json/record.h"
#include "base/json/tagged.h"

namespace kov::net {
namespace msg {

KOV_JSON_RECORD(Hello, KOV_FIELD(height), KOV_FIELD(net).defaulted());
KOV_JSON_RECORD(GetBlocks, KOV_FIELD(from_height), KOV_FIELD(limit).defaulted());
KOV_JSON_RECORD(Blocks, KOV_FIELD(blocks));
KOV_JSON_RECORD(NewBlock, KOV_FIELD(block));
KOV_JSON_RECORD(Status, KOV_FIELD(ok), KOV_FIELD(detail));
KOV_JSON_RECORD(Cover, KOV_FIELD(pad));
KOV_JSON_RECORD(GetTexts, KOV_FIELD(binds));
KOV_JSON_RECORD(Texts, KOV_FIELD(items));
KOV_JSON_RECORD(HsVote, KOV_FIELD(phase), KOV_FIELD(view), KOV_FIELD(validator), KOV_FIELD(block_hash),
                KOV_FIELD(height), KOV_FIELD(sig_json));
KOV_JSON_RECORD(HsNewView, KOV_FIELD(view), KOV_FIELD(validator), KOV_FIELD(high_qc_hash), KOV_FIELD(locked),
                KOV_FIELD(sig_json));
KOV_JSON_RECORD(GetMixDir);
KOV_JSON_RECORD(MixDir, KOV_FIELD(hops));
KOV_JSON_RECORD(GetTrafficCaps);
KOV_JSON_RECORD(TrafficCaps, KOV_FIELD(schedule));
KOV_JSON_RECORD(GetTextPacks, KOV_FIELD(roots));
KOV_JSON_RECORD(TextPacks, KOV_FIELD(packs));

}  // namespace msg

namespace {

constexpr json::TaggedUnion PEER_MSG{.name = "PeerMsg", .tag_key = "type"};

}  // namespace

std::string peer_msg_to_json(const PeerMsg& message) {
    std::string text;
    json::Writer writer(text, json::Layout::Compact);
    json::write_tagged(writer, PEER_MSG, message);
    return text;
}

Result<PeerMsg> peer_msg_from_json_bytes(ByteView bytes) {
    PeerMsg message;
    json::Reader reader(text_of(bytes));
    KOV_TRY(json::read_tagged(reader, PEER_MSG, message));
    KOV_TRY(reader.finish());
    return message;
}

}  // namespace kov::net
