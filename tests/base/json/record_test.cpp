#include <gtest/gtest.h>

#include "base/json/tagged.h"
#include "support/json_outcome.h"

namespace kov::json {
namespace {

using test::json_outcome;
using test::JsonCase;

enum class Colour { Red, Green };
KOV_JSON_ENUM(Colour, "red", "green");

struct Paint {
    uint16_t litres = 0;
    std::optional<std::string> label;
    Colour colour = Colour::Green;
    std::vector<std::pair<bool, int64_t>> coats{{true, -1}};
};
KOV_JSON_RECORD(Paint, KOV_FIELD(litres), KOV_FIELD(label).named("name"), KOV_FIELD(colour).omit_default(),
                KOV_FIELD(coats).defaulted());

struct Stop {};
KOV_JSON_RECORD(Stop);

using Order = std::variant<Paint, Stop>;

}  // namespace

template <>
struct Codec<Order> {
    static constexpr TaggedUnion FORM{"Order", "type"};
    static Result<void> read(Reader& reader, Order& out) { return read_tagged(reader, FORM, out); }
    static void write(Writer& writer, const Order& order) { write_tagged(writer, FORM, order); }
};

namespace {

TEST(JsonRecord, ReadsBothFormsAndFillsInDefaults) {
    const std::string plain = R"({"litres":1,"name":null,"coats":[[true,-1]]})";
    const std::string full = R"({"litres":1,"name":"a","colour":"red","coats":[]})";
    const JsonCase cases[] = {
        {R"({"litres":1})", plain},
        {R"({"x":{"litres":[2]},"x":0,"Litres":3,"l\u0069tres":1,"colour":"green"})", plain},
        {"[1,null]", plain},
        {R"({"coats":[],"colour":{ "red" : null },"name":"a","litres":1})", full},
        {R"([1,"a","red",[]])", full},
    };
    for (const auto& [text, written] : cases) {
        EXPECT_EQ(json_outcome<Paint>(text), written);
        EXPECT_EQ(json_outcome<Paint>(text, Source::Buffered), written);
    }
}

TEST(JsonRecord, RefusalsDifferByTheSourceOfTheText) {
    const struct {
        std::string text, from_document, from_buffer;
    } cases[] = {
        {"[1]", "invalid length 1, expected struct Paint with 4 elements at line 1 column 3",
         "invalid length 1, expected struct Paint with 4 elements"},
        {R"([1,null,"red",[],5,[6]])", "trailing characters at line 1 column 18",
         "invalid length 6, expected 4 elements in sequence"},
        {R"({"coats":[[true]]})", "invalid length 1, expected a tuple of size 2 at line 1 column 16",
         "invalid length 1, expected a tuple of size 2"},
        {R"({"coats":[[true,1,2]]})", "trailing characters at line 1 column 19",
         "invalid length 3, expected 2 elements in sequence"},
        {R"({"colour":1})", "expected value at line 1 column 11", "invalid type: integer `1`, expected string or map"},
        {R"({"colour":{}})", "expected value at line 1 column 12",
         "invalid value: map, expected map with a single key"},
        {R"({"colour":{"red":null,"green":null}})", "expected value at line 1 column 22",
         "invalid value: map, expected map with a single key"},
        {R"({"colour":{"red":true}})", "invalid type: boolean `true`, expected unit at line 1 column 21",
         "invalid type: boolean `true`, expected unit"},
        {R"([1,null,{"red":{}},[]])", "invalid type: map, expected unit at line 1 column 15",
         R"({"litres":1,"name":null,"colour":"red","coats":[]})"},
    };
    for (const auto& [text, from_document, from_buffer] : cases) {
        EXPECT_EQ(json_outcome<Paint>(text), from_document);
        EXPECT_EQ(json_outcome<Paint>(text, Source::Buffered), from_buffer);
    }
}

TEST(JsonTagged, FindsTheTagAnywhereAndPlacesOnlyFaultsOfTheFirstPass) {
    const std::string paint = R"({"type":"Paint","litres":1,"name":null,"coats":[[true,-1]]})";
    const JsonCase cases[] = {
        {R"({"litres":1,"type":"Paint"})", paint},
        {R"( ["Paint",1,null])", paint},
        {R"({"litres":[],"type":"Stop"})", R"({"type":"Stop"})"},
        {"7", "invalid type: integer `7`, expected internally tagged enum Order at line 1 column 1"},
        {"[]", "missing field `type` at line 1 column 2"},
        {R"({"type":7})", "invalid type: integer `7`, expected variant identifier at line 1 column 9"},
        {R"({"type":"stop"})", "unknown variant `stop`, expected `Paint` or `Stop` at line 1 column 14"},
        {R"({"type":"Stop","type":"Stop"})", "duplicate field `type` at line 1 column 21"},
        {R"({"type":"Paint","litres":-1,})", "trailing comma at line 1 column 29"},
        {R"({"type":"Paint"})", "missing field `litres`"},
        {R"(["Paint"])", "invalid length 0, expected struct variant Order::Paint with 4 elements"},
        {R"(["Stop",1])", "invalid length 1, expected 0 elements in sequence"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(json_outcome<Order>(text), expected);
}

}  // namespace
}  // namespace kov::json
