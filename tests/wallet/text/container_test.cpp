#include "wallet/text/container.h"

#include <gtest/gtest.h>

#include "samples.h"
#include "support/results.h"

namespace kov::wallet {
namespace {

using namespace samples;
using test::must;
using test::outcome;
using Kind = Attachment::Kind;

const std::string FROM = short_address(1);
const std::string TO = short_address(2);
const SessionInvite INVITE(Bytes(64, 9));
constexpr types::DropToken TOKEN{3};
constexpr TextPair PAIR{{4}, {5}};
constexpr GroupId GROUP{6};

void put(Bytes& container, std::size_t offset, ByteView bytes) {
    copy_bytes(ByteSpan(container).subspan(offset), bytes);
}

Bytes counted(std::string_view text) {
    return concat(le_bytes(static_cast<std::uint16_t>(text.size())), bytes_of(text));
}

/// A container of version 4 or later, laid out by its documented offsets. `data` is the attachment.
Bytes laid_out(char version, std::size_t size, const Bytes& data = {}, std::string_view name = "") {
    Bytes out(std::max<std::size_t>(size, 42'000));
    put(out, 0, bytes_of(std::string("KOVTEXT") + version));
    put(out, 8, counted(FROM));
    put(out, 12'298, counted(TO));
    put(out, 24'586, counted("hi"));
    put(out, 40'972, concat(TOKEN, Bytes{1}, INVITE));
    put(out, 41'069, concat(Bytes{1}, PAIR.bind, PAIR.token));
    if (version >= '8') put(out, 41'134, GROUP);
    if (version == '9') put(out, 41'456, concat(Bytes{static_cast<std::uint8_t>(name.size())}, bytes_of(name)));
    if (!data.empty()) {
        put(out, version == '9' ? 41'712 : 41'134, concat(le_bytes(static_cast<std::uint32_t>(data.size())), data));
    }
    out.resize(size);
    return out;
}

Bytes with(Bytes container, std::size_t offset, ByteView bytes) {
    put(container, offset, bytes);
    return container;
}

TEST(TextContainer, EachKindIsWrittenAsDocumentedAndPaddedWithNoise) {
    const struct {
        char version;
        std::size_t size;
        std::optional<Attachment> attachment;
        GroupId group{};
        std::string_view name{};
    } cases[] = {
        {'4', 41'069, {}},
        {'5', 41'134, {}},
        {'6', 41'138 + 32'768, {{Kind::Picture, jpeg()}}},
        {'7', 41'138 + 2'097'152, {{Kind::Video, webm()}}, GROUP},
        {'8', 41'456, {}, GROUP},
        {'9', 41'716 + 32'768, {{Kind::Picture, jpeg()}}, GROUP, "photo.jpg"},
        {'9', 41'716 + 32'768, {{Kind::File, pdf(), " a.pdf "}}, GROUP, "a.pdf"},
        {'9', 41'716 + 2'097'152, {{Kind::File, zip(), "a.zip"}}, GROUP, "a.zip"},
    };
    for (const auto& [version, size, attachment, group, name] : cases) {
        SCOPED_TRACE(size);
        const TextMessage message{FROM,   TO,    "hi",   attachment ? &*attachment : nullptr,
                                  {1, 1}, group, INVITE, version != '4'};
        const SecretBytes written = must(write_text_container(message, TOKEN, PAIR));
        ASSERT_EQ(written.size(), size);
        const Bytes data = attachment ? attachment->data : Bytes();
        const std::size_t fixed = attachment ? (version == '9' ? 41'716 : 41'138) + data.size() : size;
        EXPECT_TRUE(bytes_equal(ByteView(written).first(fixed), laid_out(version, fixed, data, name)));
        EXPECT_TRUE(!attachment || !all_zero(ByteView(written).last(32)));

        const OpenedText opened = parse_text_container(written).value();
        EXPECT_EQ(std::tie(opened.return_address, opened.to_address, opened.drop_token), std::tie(FROM, TO, TOKEN));
        EXPECT_EQ(opened.text, "hi");
        EXPECT_TRUE(opened.invite == INVITE);
        EXPECT_EQ(opened.pair, version == '4' ? std::nullopt : std::optional(PAIR));
        EXPECT_EQ(opened.group_id, version >= '8' ? GROUP : GroupId{});
        EXPECT_EQ(opened.file_name, name);
        EXPECT_EQ(version == '7' ? opened.video : (has_jpeg_start(data) ? opened.picture : opened.file), data);
    }
}

TEST(TextContainer, AnAddressMustFitItsField) {
    const std::string full(12'288, 'a');
    EXPECT_EQ(outcome(write_text_container({full, std::string_view(full).substr(2)}, TOKEN, {})), "ok");
    EXPECT_EQ(outcome(write_text_container({full + "a"}, TOKEN, {})), "return address too long");
    EXPECT_EQ(outcome(write_text_container({"", std::string_view(full).substr(1)}, TOKEN, {})),
              "return address too long");
}

TEST(TextContainer, FormsThatAreNoLongerWrittenStillOpen) {
    for (const auto& [version, area, size] :
         {std::tuple{'1', 4'096, 20'524}, {'2', 16'384, 32'812}, {'3', 16'384, 32'877}}) {
        Bytes container(size);
        put(container, 0, concat(bytes_of(std::string("KOVTEXT") + version), counted(FROM)));
        put(container, area + 10, counted("two\nlines"));
        put(container, area + 16'396, version == '3' ? concat(TOKEN, Bytes{1}, INVITE) : to_bytes(TOKEN));
        const OpenedText opened = parse_text_container(container).value();
        EXPECT_EQ(opened.text, "two\nlines");
        EXPECT_EQ(opened.drop_token, TOKEN);
        EXPECT_EQ(opened.invite.has_value(), version == '3');
    }
    EXPECT_EQ(parse_text_container(laid_out('8', 41'166)).value().group_id, GROUP);
    const auto reply =
        parse_text_container(with(laid_out('8', 41'456), 41'166, concat(TOKEN, counted("said")))).value();
    EXPECT_EQ(reply.reply_bind, TOKEN);
    EXPECT_EQ(reply.reply_quote, "said");
    EXPECT_FALSE(parse_text_container(with(laid_out('4', 41'069), 41'004, Bytes{2})).value().invite);
}

TEST(TextContainer, AnythingUnsoundGivesNothing) {
    const Bytes text = laid_out('5', 41'134);
    const Bytes picture = laid_out('6', 41'178, jpeg());
    const Bytes file = laid_out('9', 41'780, pdf(), "a.pdf");
    for (const Bytes& sound : {text, picture, file}) {
        ASSERT_TRUE(parse_text_container(sound));
        for (std::size_t size = sound.size() - 1; size < sound.size(); size -= size > 40'900 ? 1 : 997) {
            ASSERT_FALSE(parse_text_container(Bytes(sound.data(), sound.data() + size))) << size;
        }
    }
    const Bytes unsound[] = {
        {},
        with(text, 7, bytes_of("0")),
        with(text, 7, bytes_of(":")),
        laid_out('5', 41'135),
        laid_out('8', 41'200),
        laid_out('8', 41'457),
        with(text, 8, le_bytes<std::uint16_t>(12'289)),
        with(text, 10, bytes_of("X")),
        with(text, 12'300, bytes_of("X")),
        with(text, 24'586, le_bytes<std::uint16_t>(16'385)),
        with(text, 24'586, counted("\xED\xA0\x80")),
        with(text, 41'069, Bytes{2}),
        with(picture, 41'134, le_bytes(UINT32_MAX)),
        with(picture, 41'177, Bytes{0}),
        laid_out('7', 41'178, jpeg()),
        with(file, 41'198, le_bytes<std::uint16_t>(257)),
        with(file, 41'198, counted("a\nb")),
        laid_out('9', 41'780, pdf(), ""),
        laid_out('9', 41'780, pdf(), "../a.pdf"),
        laid_out('9', 41'780, pdf(), "a.pdf\n"),
        laid_out('9', 41'780, pdf("/JS"), "a.pdf"),
    };
    for (const Bytes& container : unsound) EXPECT_FALSE(parse_text_container(container)) << &container - unsound;
}

}  // namespace
}  // namespace kov::wallet
