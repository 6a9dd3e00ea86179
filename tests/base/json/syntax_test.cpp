#include <gtest/gtest.h>

#include <limits>

#include "base/json/value.h"
#include "support/json_outcome.h"

namespace kov::json {
namespace {

using test::json_outcome;
using test::JsonCase;

std::string skip_outcome(std::string_view text) {
    Reader reader(text);
    if (const auto skipped = reader.skip_value(); !skipped) return skipped.error().message();
    const auto finished = reader.finish();
    return finished ? "" : finished.error().message();
}

TEST(JsonSyntax, FaultsAreNamedAndPlacedWhetherTheValueIsReadOrSkipped) {
    const JsonCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \n", "EOF while parsing a value at line 2 column 0"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        {R"("abc)", "EOF while parsing a string at line 1 column 4"},
        {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {"[1\n  2]", "expected `,` or `]` at line 2 column 3"},
        {R"({"a":1])", "expected `,` or `}` at line 1 column 7"},
        {"nul1", "expected ident at line 1 column 4"},
        {"[,1]", "expected value at line 1 column 2"},
        {"\f1", "expected value at line 1 column 1"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\u-123")", "invalid escape at line 1 column 7"},
        {"05", "invalid number at line 1 column 2"},
        {"[-]", "invalid number at line 1 column 3"},
        {"[1.]", "invalid number at line 1 column 4"},
        {"[1e+-2]", "invalid number at line 1 column 5"},
        {"1e309", "number out of range at line 1 column 5"},
        {"-0.01e99999999999999999999999", "number out of range at line 1 column 29"},
        {std::string(400, '9'), "number out of range at line 1 column 400"},
        {R"("\udc00")", "invalid unicode code point at line 1 column 7"},
        {"\"a\xff\"", "invalid unicode code point at line 1 column 4"},
        {"{\"\xed\xa0\x80\":1}", "invalid unicode code point at line 1 column 6"},
        {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        {R"("\ud800")", "lone leading surrogate in hex escape at line 1 column 8"},
        {R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
        {"\"a\tb\"", R"(control character (\u0000-\u001F) found while parsing a string at line 1 column 3)"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {R"({"a":1, })", "trailing comma at line 1 column 9"},
        {"{} x", "trailing characters at line 1 column 4"},
        {std::string(1'000'000, '['), "recursion limit exceeded at line 1 column 128"},
    };
    for (const auto& [text, refusal] : cases) {
        EXPECT_EQ(json_outcome<Value>(text), refusal);
        EXPECT_EQ(skip_outcome(text), refusal);
    }
}

TEST(JsonSyntax, ValuesReadAndWriteInTheirOneForm) {
    const std::string deepest = std::string(MAX_DEPTH, '[') + std::string(MAX_DEPTH, ']');
    const JsonCase cases[] = {
        {" \t\r\n[ null , true,false ] ", "[null,true,false]"},
        {"[18446744073709551615,-9223372036854775808]", "[18446744073709551615,-9223372036854775808]"},
        {"[18446744073709551616,-0,1E2,0.10,1e-5,1e-6,1e16,1e-999]",
         "[1.8446744073709552e19,-0.0,100.0,0.1,0.00001,1e-6,1e16,0.0]"},
        {R"("\"\\\/\b\f\n\r\t\u0000\u001F\u007f\u00e9\ud83d\ude00")",
         "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0000\\u001f\x7f\u00e9\U0001f600\""},
        {R"({"mined":1,"é":2,"mine_only":3,"mine":4,"mined":5})", R"({"mine":4,"mine_only":3,"mined":5,"é":2})"},
        {deepest, deepest},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(json_outcome<Value>(text), written);
}

TEST(JsonValue, BuildsAReportInBothLayouts) {
    const Object report{{"ok", true},
                        {"names", std::vector<std::string>{"a"}},
                        {"tip", std::optional<uint64_t>()},
                        {"empty", Object{{"list", Array{}}, {"map", Object{}}}},
                        {"byte", uint8_t{7}},
                        {"delta", -2}};
    EXPECT_EQ(to_compact(report),
              R"({"byte":7,"delta":-2,"empty":{"list":[],"map":{}},"names":["a"],"ok":true,"tip":null})");
    EXPECT_EQ(to_pretty(report), R"({
  "byte": 7,
  "delta": -2,
  "empty": {
    "list": [],
    "map": {}
  },
  "names": [
    "a"
  ],
  "ok": true,
  "tip": null
})");
    EXPECT_EQ(Value(report).get("byte").as_unsigned(), 7U);
    EXPECT_FALSE(Value(report).get("delta").as_unsigned());
    EXPECT_TRUE(Value(report).get("ok").get("absent").is_null());
}

TEST(JsonValue, NeverWritesWhatItCannotRead) {
    EXPECT_EQ(to_compact(Array{"a\xff", std::numeric_limits<double>::infinity()}), "[\"a\ufffd\",null]");
}

}  // namespace
}  // namespace kov::json
