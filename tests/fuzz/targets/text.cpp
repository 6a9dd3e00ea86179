// What a stranger can seal to a wallet: text containers and their attachments.

#include "base/utf8.h"
#include "fuzz/input.h"
#include "fuzz/target.h"
#include "support/blocks.h"
#include "support/results.h"
#include "wallet/text/container.h"

namespace kov::fuzz {
namespace {

using namespace std::string_view_literals;
using test::must;
using wallet::Attachment;

std::optional<Attachment> attachment_of(const wallet::OpenedText& opened) {
    if (!opened.file_name.empty()) {
        return Attachment{Attachment::Kind::File, opened.file.empty() ? opened.picture : opened.file, opened.file_name};
    }
    if (!opened.picture.empty()) return Attachment{Attachment::Kind::Picture, opened.picture};
    if (!opened.video.empty()) return Attachment{Attachment::Kind::Video, opened.video};
    return std::nullopt;
}

void check_written_back(const wallet::OpenedText& opened) {
    const std::optional<Attachment> attachment = attachment_of(opened);
    if (!wallet::check_message_text(opened.text, attachment.has_value())) return;
    const auto written = wallet::write_text_container({.return_address = opened.return_address,
                                                       .to_address = opened.to_address,
                                                       .text = opened.text,
                                                       .attachment = attachment ? &*attachment : nullptr,
                                                       .group_id = opened.group_id,
                                                       .invite = opened.invite},
                                                      opened.drop_token, opened.pair);
    // The older layouts have room for longer addresses, and a reader takes larger attachments than the smallest caps.
    if (!written) return;
    const wallet::OpenedText again = wallet::parse_text_container(*written).value();
    const auto fields = [](const wallet::OpenedText& text) {
        return std::tie(text.return_address, text.to_address, text.text, text.picture, text.video, text.file,
                        text.drop_token, text.group_id, text.invite, text.pair);
    };
    ensure(fields(again) == fields(opened) && again.file_name == trim(opened.file_name),
           "a container reads back differently");
}

bool run(ByteView input) {
    const auto opened = wallet::parse_text_container(Shorthand().expand(input));
    if (!opened) return false;
    ensure(opened->file_name.find_first_of("/\\:\x1b") == std::string::npos, "a file's name is not plain");
    for (const Bytes* data : {&opened->picture, &opened->video, &opened->file}) {
        ensure(data->empty() || !wallet::looks_like_program(*data), "an attachment is a program");
    }
    check_written_back(*opened);
    return true;
}

template <class Length>
Bytes field(std::string_view text, size_t area) {
    return concat(le_bytes(static_cast<Length>(text.size())), bytes_of(text), Bytes(area - text.size()));
}

Bytes zip_entry(std::string_view name, std::string_view content) {
    const auto size = le_bytes(static_cast<uint32_t>(content.size()));
    return concat(bytes_of("PK\3\4"), Bytes(14), size, size, le_bytes(static_cast<uint32_t>(name.size())),
                  bytes_of(name), bytes_of(content));
}

/// Laid out by hand: the program writes neither the older versions nor replies, and pads with random bytes.
Seeds seeds() {
    const std::string address = test::address_of({});
    const Bytes text = concat(field<uint16_t>("h\u00e9llo", wallet::MAX_TEXT_BYTES), Bytes(32, 1));
    const Bytes option(65, 1);
    const Bytes addressed = concat(field<uint16_t>(address, 12'288), field<uint16_t>(address, 12'286), text, option);
    const Bytes paired = concat(addressed, option);
    const Bytes group = concat(paired, Bytes(64, 2), field<uint16_t>("quote", 256));

    const auto sized = [](const Bytes& data) { return concat(le_bytes(static_cast<uint32_t>(data.size())), data); };
    const Bytes filling(32, ' ');
    const Bytes picture = sized(concat(bytes_of(wallet::JPEG_START), filling, bytes_of(wallet::JPEG_END)));
    const auto file = [&](std::string_view name, const Bytes& data) {
        return concat(group, field<uint8_t>(name, wallet::MAX_FILE_NAME_BYTES), data);
    };

    Seeds seeds;
    for (const auto& [version, fields] : std::initializer_list<std::pair<char, Bytes>>{
             {'1', concat(field<uint16_t>(address, 4'096), text)},
             {'2', concat(field<uint16_t>(address, 16'384), text)},
             {'3', concat(field<uint16_t>(address, 16'384), text, option)},
             {'4', addressed},
             {'5', paired},
             {'6', concat(paired, picture)},
             {'7', concat(paired, sized(concat(bytes_of("\0\0\0\0ftyp"sv), filling)))},
             {'8', group},
             {'9', file("a.jpg", picture)},
             {'9', file("a.pdf", sized(concat(bytes_of("%PDF-1 /A /J"), filling, bytes_of("%%EOF"))))},
             {'9', file("a.zip", sized(concat(zip_entry("a.txt", "one"), zip_entry("b.s", "two"), bytes_of("PK\1\2"),
                                              filling)))}}) {
        seeds.push_back(Shorthand().abridge(concat(bytes_of("KOVTEXT"), tagged(version, fields))));
    }
    return seeds;
}

}  // namespace

extern const Target TEXT{"text", run, seeds, 1'024};

}  // namespace kov::fuzz
