#include "wallet/text/container.h"

#include <algorithm>

#include "base/utf8.h"
#include "node/consensus/limits.h"
#include "platform/random.h"
#include "types/payment_address.h"

namespace kov::wallet {
namespace {

constexpr std::string_view MAGIC = "KOVTEXT";

enum class Version : std::uint8_t {
    ShortAddress = '1',
    LongAddress,
    Invite,
    Addressed,
    Paired,
    Picture,
    Video,
    Group,
    File,
};

constexpr std::size_t SHORT_ADDRESS_AREA = 4'096;
constexpr std::size_t LONG_ADDRESS_AREA = 16'384;
constexpr std::size_t RETURN_ADDRESS_AREA = 12'288;
constexpr std::size_t TO_ADDRESS_AREA = 12'286;
constexpr std::size_t QUOTE_AREA = 256;
/// An invite and a pair are both this long.
constexpr std::size_t OPTION_BYTES = SessionInvite::size();

constexpr SizeCaps SMALLEST_PAD{node::MIN_PICTURE_PLAIN, node::MIN_VIDEO_PLAIN};
constexpr SizeCaps LARGEST_PAD{node::HARD_TRAFFIC_CAPS.picture_plain, node::HARD_TRAFFIC_CAPS.video_plain};

/// The picture layout has no room for a group, so a group gets its pictures as files.
constexpr std::string_view GROUP_PICTURE_NAME = "photo.jpg";

Version version_for(const TextMessage& message) {
    const bool in_group = !all_zero(message.group_id);
    if (!message.attachment) {
        if (in_group) return Version::Group;
        return message.has_pair_block ? Version::Paired : Version::Addressed;
    }
    if (message.attachment->kind == Attachment::Kind::Video) return Version::Video;
    return message.attachment->kind == Attachment::Kind::Picture && !in_group ? Version::Picture : Version::File;
}

template <std::unsigned_integral Length>
void put_field(SecretBytes& out, std::string_view text, std::size_t area) {
    ensure(text.size() <= area, "text does not fit its field");
    append(out, le_bytes(static_cast<Length>(text.size())), bytes_of(text));
    out.resize(out.size() + area - text.size());
}

void put_padded(SecretBytes& out, ByteView content, std::size_t area) {
    out.resize(out.size() + area);
    const ByteSpan place = ByteSpan(out).last(area);
    copy_bytes(place, content);
    platform::random_fill(place.subspan(content.size()));
}

/// Empty `content` is an option that is absent.
void put_option(SecretBytes& out, ByteView content) {
    out.push_back(content.empty() ? 0 : 1);
    put_padded(out, content, OPTION_BYTES);
}

Result<void> put_attachment(SecretBytes& out, Version version, const Attachment& attachment, const SizeCaps& caps) {
    const SizeCaps pads{std::clamp(caps.picture, SMALLEST_PAD.picture, LARGEST_PAD.picture),
                        std::clamp(caps.video, SMALLEST_PAD.video, LARGEST_PAD.video)};
    KOV_TRY(check_attachment(attachment, pads));
    if (version == Version::File) {
        const bool is_file = attachment.kind == Attachment::Kind::File;
        put_field<std::uint8_t>(out, is_file ? trim(attachment.name) : GROUP_PICTURE_NAME, MAX_FILE_NAME_BYTES);
    }
    append(out, le_bytes(static_cast<std::uint32_t>(attachment.data.size())));
    put_padded(out, attachment.data, media_of(attachment) == types::MediaKind::Video ? pads.video : pads.picture);
    return {};
}

/// Each step takes its fields off the front, and tells whether they were there and sound.
class ContainerReader {
public:
    explicit ContainerReader(ByteView fields) : reader_(fields) {}

    std::optional<OpenedText> read(Version version) && {
        const bool is_sound = read_addresses(version) && read_field<std::uint16_t>(opened_.text, MAX_TEXT_BYTES) &&
                              read_array(opened_.drop_token) && (version < Version::Invite || read_invite()) &&
                              (version < Version::Paired || read_pair()) && read_tail(version);
        return is_sound ? std::optional(std::move(opened_)) : std::nullopt;
    }

private:
    template <std::unsigned_integral Length>
    bool read_field(std::string& text, std::size_t area) {
        const auto length = reader_.take_le<Length>();
        const auto bytes = reader_.take(area);
        if (!length || !bytes || *length > area) return false;
        text = text_of(bytes->first(*length));
        return is_utf8(text);
    }

    bool read_array(ByteSpan out) {
        const auto bytes = reader_.take(out.size());
        if (bytes) copy_bytes(out, *bytes);
        return bytes.has_value();
    }

    bool read_return_address(std::size_t area) {
        return read_field<std::uint16_t>(opened_.return_address, area) &&
               types::parse_payment_address(opened_.return_address);
    }

    bool read_addresses(Version version) {
        if (version == Version::ShortAddress) return read_return_address(SHORT_ADDRESS_AREA);
        if (version < Version::Addressed) return read_return_address(LONG_ADDRESS_AREA);
        return read_return_address(RETURN_ADDRESS_AREA) &&
               read_field<std::uint16_t>(opened_.to_address, TO_ADDRESS_AREA) &&
               (opened_.to_address.empty() || types::parse_payment_address(opened_.to_address));
    }

    bool read_invite() {
        const auto flag = reader_.take_le<std::uint8_t>();
        SessionInvite invite;
        if (!flag || !read_array(invite)) return false;
        if (*flag == 1) opened_.invite = invite;
        return true;
    }

    bool read_pair() {
        const auto flag = reader_.take_le<std::uint8_t>();
        TextPair pair;
        if (!flag || *flag > 1 || !read_array(pair.bind) || !read_array(pair.token)) return false;
        if (*flag == 1) opened_.pair = pair;
        return true;
    }

    bool read_reply() {
        return read_array(opened_.reply_bind) && read_field<std::uint16_t>(opened_.reply_quote, QUOTE_AREA) &&
               is_plain_text(opened_.reply_quote);
    }

    /// Whatever follows the attachment is padding.
    std::optional<ByteView> take_attachment() {
        const auto length = reader_.take_le<std::uint32_t>();
        return length ? reader_.take(*length) : std::nullopt;
    }

    bool read_media(Bytes& out, std::uint64_t cap, Result<void> (*check)(ByteView, std::uint64_t)) {
        if (reader_.rest().size() > sizeof(std::uint32_t) + cap) return false;
        const auto data = take_attachment();
        if (!data || !check(*data, cap)) return false;
        out = to_bytes(*data);
        return true;
    }

    bool read_file() {
        // The file check trims the name, and the name is shown untrimmed.
        if (!read_field<std::uint8_t>(opened_.file_name, MAX_FILE_NAME_BYTES) || !is_plain_text(opened_.file_name)) {
            return false;
        }
        const auto data = take_attachment();
        if (!data || !check_file_attachment(*data, opened_.file_name, LARGEST_PAD)) return false;
        (has_jpeg_start(*data) ? opened_.picture : opened_.file) = to_bytes(*data);
        return true;
    }

    bool read_tail(Version version) {
        switch (version) {
            case Version::Picture: return read_media(opened_.picture, LARGEST_PAD.picture, check_jpeg_picture);
            case Version::Video: return read_media(opened_.video, LARGEST_PAD.video, check_video);
            case Version::Group:
                return read_array(opened_.group_id) && (reader_.at_end() || (read_reply() && reader_.at_end()));
            case Version::File: return read_array(opened_.group_id) && read_reply() && read_file();
            default: return reader_.at_end();
        }
    }

    ByteReader reader_;
    OpenedText opened_;
};

}  // namespace

Result<void> check_message_text(std::string_view text, bool has_attachment) {
    if (text.empty() && !has_attachment) return fail("text is empty");
    if (text.size() > MAX_TEXT_BYTES) return fail("text must be {} bytes or less", MAX_TEXT_BYTES);
    if (!is_plain_text(text)) return fail("text must be plain text");
    return {};
}

Result<SecretBytes> write_text_container(const TextMessage& message, const types::DropToken& drop_token,
                                         const std::optional<TextPair>& pair) {
    if (message.return_address.size() > RETURN_ADDRESS_AREA || message.to_address.size() > TO_ADDRESS_AREA) {
        return fail("return address too long");
    }
    const Version version = version_for(message);
    SecretBytes out = concat<SecretBytes>(bytes_of(MAGIC), le_bytes(std::to_underlying(version)));
    put_field<std::uint16_t>(out, message.return_address, RETURN_ADDRESS_AREA);
    put_field<std::uint16_t>(out, message.to_address, TO_ADDRESS_AREA);
    put_field<std::uint16_t>(out, message.text, MAX_TEXT_BYTES);
    append(out, drop_token);
    put_option(out, message.invite ? ByteView(*message.invite) : ByteView());
    if (version >= Version::Paired)
        put_option(out, pair ? concat<SecretBytes>(pair->bind, pair->token) : SecretBytes());
    if (version >= Version::Group) {
        append(out, message.group_id, types::TextBind{});
        put_field<std::uint16_t>(out, "", QUOTE_AREA);
    }
    if (message.attachment) KOV_TRY(put_attachment(out, version, *message.attachment, message.caps));
    return out;
}

std::optional<OpenedText> parse_text_container(ByteView container) {
    if (container.size() <= MAGIC.size() || !starts_with(container, bytes_of(MAGIC))) return std::nullopt;
    const Version version{container[MAGIC.size()]};
    if (version < Version::ShortAddress || version > Version::File) return std::nullopt;
    return ContainerReader(container.subspan(MAGIC.size() + 1)).read(version);
}

}  // namespace kov::wallet
