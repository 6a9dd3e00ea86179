#include <gtest/gtest.h>

#include <random>

#include "support/json_outcome.h"

namespace kov::json {
namespace {

using test::json_outcome;

/// A byte that is read and written one token at a time, which keeps a list of them off the fast paths.
struct PlainByte {
    uint8_t value = 0;
};

}  // namespace

template <>
struct Codec<PlainByte> {
    static Result<void> read(Reader& reader, PlainByte& out) { return json::read(reader, out.value); }
    static void write(Writer& writer, PlainByte byte) { json::write(writer, byte.value); }
};

namespace {

TEST(JsonBytes, EveryValueAndLengthRoundTrips) {
    Bytes bytes;
    std::string list;
    for (unsigned length = 0; length <= 300; ++length) {
        const std::string text = "[" + list + "]";
        ASSERT_EQ(to_compact(bytes), text);
        ASSERT_EQ(compact_size(bytes), text.size());
        const Bytes read = parse<Bytes>(text).value();
        ASSERT_EQ(read, bytes);
        ASSERT_EQ(read.capacity(), bytes.size());
        ASSERT_EQ(parse<Bytes>(to_pretty(bytes)).value(), bytes);
        bytes.push_back(static_cast<uint8_t>(length * 77));
        list += (list.empty() ? "" : ",") + std::to_string(bytes.back());
    }
}

TEST(JsonBytes, TheFastPathJudgesDamagedListsLikeTheGeneralReader) {
    constexpr char DAMAGE[] = "0125699,,  \n[]-.e\":/\0\x80\xb1q";
    std::mt19937 random(1);
    for (int round = 0; round < 20'000; ++round) {
        Bytes bytes(40 + random() % 40);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() % 256 >> random() % 6);
        std::string text = to_compact(bytes);
        text.replace(random() % text.size(), random() % 3, random() % 3, DAMAGE[random() % sizeof DAMAGE]);
        ASSERT_EQ(json_outcome<Bytes>(text), json_outcome<std::vector<PlainByte>>(text)) << text;
    }
}

TEST(JsonBytes, AFixedArrayTakesNoMoreThanItsLength) {
    std::string text = to_compact(Bytes(100, 7));
    EXPECT_EQ(json_outcome<ByteArray<32>>(text), "trailing characters at line 1 column 66");
    EXPECT_EQ(json_outcome<ByteArray<32>>(text, Source::Buffered),
              "invalid length 100, expected 32 elements in sequence");
}

}  // namespace
}  // namespace kov::json
