#include "net/peer_msg.h"

#include <gtest/gtest.h>

#include "net/link.h"
#include "net/list_message.h"

namespace kov::net {
namespace {

/// The message written anew, or the refusal.
std::string reread(std::string_view text) {
    const auto message = peer_msg_from_json_bytes(bytes_of(text));
    return message ? peer_msg_to_json(*message) : message.error().message();
}

std::string zeros(size_t count) {
    std::string list = "[0";
    while (--count > 0) list += ",0";
    return list + "]";
}

TEST(PeerMsg, EveryKindHasItsWireForm) {
    const std::string id = zeros(32);
    const std::string forms[] = {
        R"({"type":"Hello","height":12,"net":"testnet"})",
        R"({"type":"GetBlocks","from_height":9,"limit":0})",
        R"({"type":"Blocks","blocks":[]})",
        R"({"type":"Status","ok":false,"detail":"no"})",
        R"({"type":"Cover","pad":"\"\\\t\u0001"})",
        R"({"type":"GetTexts","binds":[)" + id + "]}",
        R"({"type":"Texts","items":[]})",
        fmt::format(R"({{"type":"HsVote","phase":255,"view":1,"validator":{0},"block_hash":{0},"height":2,)"
                    R"("sig_json":[7]}})",
                    id),
        fmt::format(R"({{"type":"HsNewView","view":1,"validator":{0},"high_qc_hash":null,"locked":{0},"sig_json":[]}})",
                    id),
        R"({"type":"GetMixDir"})",
        R"({"type":"MixDir","hops":[{"addr":"a","pk":"b","seq":1,"until":2,"auth":"","sig":""}]})",
        R"({"type":"GetTrafficCaps"})",
        R"({"type":"GetTextPacks","roots":[)" + id + "]}",
        R"({"type":"TextPacks","packs":[[)" + id + ",[]]]}",
    };
    for (const std::string& form : forms) EXPECT_EQ(reread(form), form);
    EXPECT_TRUE(reread(peer_msg_to_json(msg::NewBlock{})).starts_with(R"({"type":"NewBlock","block":{"header":{)"));
    EXPECT_TRUE(reread(peer_msg_to_json(msg::TrafficCaps{})).starts_with(R"({"type":"TrafficCaps","schedule":{)"));
}

TEST(PeerMsg, ReadsEveryFormAndNamesEachFault) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"height":3,"other":[{}],"type":"Hello"} )", R"({"type":"Hello","height":3,"net":"lab"})"},
        {R"(["GetBlocks",9])", R"({"type":"GetBlocks","from_height":9,"limit":0})"},
        {R"({"x":null,"type":"GetMixDir"})", R"({"type":"GetMixDir"})"},
        {R"({"type":"GetBlocks"})", "missing field `from_height`"},
        {R"({"type":"Status"})", "missing field `ok`"},
        {R"({"type":"Cover","pad":"","pad":""})", "duplicate field `pad`"},
        {R"({"type":"Cover","type":"Cover"})", "duplicate field `type` at line 1 column 22"},
        {R"({"type":7})", "invalid type: integer `7`, expected variant identifier at line 1 column 9"},
        {"[]", "missing field `type` at line 1 column 2"},
        {"null", "invalid type: null, expected internally tagged enum PeerMsg at line 1 column 4"},
        {R"(["GetBlocks"])", "invalid length 0, expected struct variant PeerMsg::GetBlocks with 2 elements"},
        {R"(["GetMixDir",1])", "invalid length 1, expected 0 elements in sequence"},
        {R"(["HsVote",256])", "invalid value: integer `256`, expected u8"},
        {R"(["GetTexts",[)" + zeros(31) + "]]", "invalid length 31, expected an array of length 32"},
        {R"(["TextPacks",[[)" + zeros(32) + "]]]", "invalid length 1, expected a tuple of size 2"},
        {R"(["MixDir",[["","",0,0,"","",0]]])", "invalid length 7, expected 6 elements in sequence"},
        {R"(["GetMixDir"]x)", "trailing characters at line 1 column 14"},
        {R"({"x":)" + std::string(100'000, '['), "recursion limit exceeded at line 1 column 132"},
        {R"(["hello"])",
         "unknown variant `hello`, expected one of `Hello`, `GetBlocks`, `Blocks`, `NewBlock`, `Status`, `Cover`, "
         "`GetTexts`, `Texts`, `HsVote`, `HsNewView`, `GetMixDir`, `MixDir`, `GetTrafficCaps`, `TrafficCaps`, "
         "`GetTextPacks`, `TextPacks` at line 1 column 8"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(reread(text), expected) << text.substr(0, 80);
}

TEST(ListMessage, FillsALinkMessageToItsLastByte) {
    using Fit = ListMessage::Fit;
    const auto ad_of = [](size_t address_bytes) {
        types::MixHopAd ad;
        ad.addr.assign(address_bytes, 'a');
        return ad;
    };
    const size_t alone = MAX_LINK_MESSAGE_BYTES - peer_msg_to_json(msg::MixDir{{ad_of(0)}}).size();
    const size_t as_second = MAX_LINK_MESSAGE_BYTES - peer_msg_to_json(msg::MixDir{{ad_of(1), ad_of(0)}}).size();

    ListMessage message(msg::MixDir{});
    EXPECT_EQ(message.add(ad_of(1)), Fit::Added);
    EXPECT_EQ(message.add(ad_of(alone + 1)), Fit::TooLarge);
    EXPECT_EQ(message.add(ad_of(alone)), Fit::Full);
    EXPECT_EQ(message.add(ad_of(as_second + 1)), Fit::Full);
    EXPECT_EQ(message.add(ad_of(as_second)), Fit::Added);
    EXPECT_TRUE(message.text() == peer_msg_to_json(msg::MixDir{{ad_of(1), ad_of(as_second)}}));
}

}  // namespace
}  // namespace kov::net
