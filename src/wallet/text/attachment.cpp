#include "wallet/text/attachment.h"

#include <algorithm>
#include <array>

#include "base/arithmetic.h"
#include "base/text.h"
#include "base/utf8.h"

namespace kov::wallet {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view PDF_START = "%PDF-";
constexpr std::string_view MP4_BRAND = "ftyp";
constexpr std::size_t MP4_BRAND_OFFSET = 4;

constexpr std::array PROGRAM_STARTS{"MZ"sv,
                                    "#!"sv,
                                    "\177ELF"sv,
                                    "\xCF\xFA\xED\xFE"sv,
                                    "\xCE\xFA\xED\xFE"sv,
                                    "\xFE\xED\xFA\xCE"sv,
                                    "\xFE\xED\xFA\xCF"sv,
                                    "\xCA\xFE\xBA\xBE"sv,
                                    "\0asm"sv,
                                    "<svg"sv,
                                    "<SVG"sv,
                                    "<html"sv,
                                    "<HTML"sv,
                                    "<?xml"sv,
                                    "<script"sv};

constexpr std::array<std::string_view, 39> PROGRAM_EXTENSIONS{
    "exe", "dll", "sys", "scr",   "com",  "bat", "cmd",  "pif", "msi", "msp", "js",   "jse", "vbs",
    "vbe", "wsf", "wsh", "ps1",   "psm1", "sh",  "bash", "zsh", "php", "htm", "html", "svg", "wasm",
    "jar", "apk", "app", "dylib", "so",   "elf", "py",   "pl",  "rb",  "hta", "lnk",  "iso", "img"};

constexpr std::size_t PDF_TRAILER_BYTES = 2048;
constexpr std::array<std::string_view, 8> PDF_ACTIONS{"javascript",    "/js",        "/openaction", "/launch",
                                                      "/embeddedfile", "/richmedia", "/xfa",        "/aa"};

constexpr std::string_view ZIP_ENTRY = "PK\3\4";
constexpr std::string_view ZIP_DIRECTORY = "PK\1\2";
constexpr std::string_view ZIP_END = "PK\5\6";
constexpr std::array ZIP_SIGNATURES{ZIP_ENTRY, "PK\7\10"sv, ZIP_END};
constexpr std::size_t ZIP_HEADER_BYTES = 30;
constexpr std::size_t MAX_ZIP_ENTRIES = 32;
/// Says that the real size stands in an extension.
constexpr std::uint32_t ZIP_SIZE_ELSEWHERE = 0xFFFF'FFFF;

constexpr std::string_view UNKNOWN_FILE_TYPE = "file must be a jpeg, a pdf, or a zip";

/// The fields of a local file header.
struct ZipHeader {
    explicit ZipHeader(ByteView bytes)
        : is_encrypted((bytes[6] & 1) != 0),
          is_stored(load_le<std::uint16_t>(bytes.subspan(8)) == 0),
          packed_size(load_le<std::uint32_t>(bytes.subspan(18))),
          unpacked_size(load_le<std::uint32_t>(bytes.subspan(22))),
          name_size(load_le<std::uint16_t>(bytes.subspan(26))),
          extra_size(load_le<std::uint16_t>(bytes.subspan(28))) {}

    bool is_encrypted;
    bool is_stored;
    std::uint32_t packed_size;
    std::uint32_t unpacked_size;
    std::uint16_t name_size;
    std::uint16_t extra_size;
};

bool begins(ByteView data, std::string_view start) {
    return text_of(data).starts_with(start);
}

bool begins_any(ByteView data, std::span<const std::string_view> starts) {
    return std::ranges::any_of(starts, [&](std::string_view start) { return begins(data, start); });
}

bool fits(ByteView data, std::uint64_t cap) {
    return data.size() >= MIN_ATTACHMENT_BYTES && data.size() <= cap;
}

bool could_name_a_path(std::string_view name) {
    return name.contains("..") || name.find_first_of("/\\:\0"sv) != std::string_view::npos;
}

/// A name without a dot is its own extension.
bool has_program_extension(std::string_view name) {
    return std::ranges::count(PROGRAM_EXTENSIONS, to_ascii_lower(name.substr(name.rfind('.') + 1))) != 0;
}

/// `reader` stands behind the header, and is moved behind the entry.
Result<void> check_zip_entry(const ZipHeader& header, ByteReader& reader) {
    const auto name_bytes = reader.take(header.name_size);
    const auto extra = reader.take(header.extra_size);
    const auto content = reader.take(header.packed_size);
    if (!name_bytes || !extra || !content) return fail("zip is damaged");

    const std::string_view name = text_of(*name_bytes);
    if (!is_utf8(name)) return fail("zip name is not text");
    if (name.empty() || could_name_a_path(name)) return fail("zip path is refused");
    const bool shows_program = header.is_stored && (looks_like_program(*content) || has_zip_signature(*content));
    if (has_program_extension(name) || shows_program) return fail("zip may not carry a program");
    return {};
}

}  // namespace

bool has_jpeg_start(ByteView data) {
    return begins(data, JPEG_START);
}

bool has_zip_signature(ByteView data) {
    return begins_any(data, ZIP_SIGNATURES);
}

bool looks_like_program(ByteView data) {
    return data.size() < 2 || begins_any(data, PROGRAM_STARTS);
}

Result<void> check_jpeg_picture(ByteView data, std::uint64_t cap) {
    if (fits(data, cap) && has_jpeg_start(data) && text_of(data).ends_with(JPEG_END)) return {};
    return fail("picture must be a jpeg that fits the live size");
}

Result<void> check_video(ByteView data, std::uint64_t cap) {
    // An MP4's mark leaves the first bytes free, so the same file could also be of another type.
    const bool is_something_else =
        looks_like_program(data) || has_zip_signature(data) || has_jpeg_start(data) || begins(data, PDF_START);
    if (fits(data, cap) && !is_something_else &&
        (begins(data, WEBM_START) || begins(data.subspan(MP4_BRAND_OFFSET), MP4_BRAND))) {
        return {};
    }
    return fail("video must be an mp4 or webm that fits the live size");
}

Result<void> check_pdf(ByteView data, std::uint64_t cap) {
    if (!fits(data, cap) || !begins(data, PDF_START)) return fail("{}", UNKNOWN_FILE_TYPE);
    const std::string text = to_ascii_lower(text_of(data));
    if (text.find("%%eof", saturating_sub(text.size(), PDF_TRAILER_BYTES)) == std::string::npos) {
        return fail("pdf is incomplete");
    }
    if (std::ranges::any_of(PDF_ACTIONS, [&](std::string_view action) { return text.contains(action); })) {
        return fail("pdf actions are refused");
    }
    return {};
}

Result<void> check_zip(ByteView data, std::uint64_t cap) {
    if (!begins(data, ZIP_ENTRY)) return fail("zip must start as a zip");
    ByteReader reader(data);
    std::size_t entries = 0;
    std::uint64_t unpacked_total = 0;
    do {
        const auto bytes = reader.take(ZIP_HEADER_BYTES);
        if (bytes && (begins(*bytes, ZIP_DIRECTORY) || begins(*bytes, ZIP_END))) break;
        if (!bytes || !begins(*bytes, ZIP_ENTRY)) return fail("zip is damaged");
        const ZipHeader header(*bytes);
        if (header.is_encrypted) return fail("encrypted zip is refused");
        unpacked_total += header.unpacked_size;
        if (header.packed_size == ZIP_SIZE_ELSEWHERE || header.unpacked_size == ZIP_SIZE_ELSEWHERE ||
            header.unpacked_size > cap || unpacked_total > saturating_mul(cap, 2)) {
            return fail("zip bomb is refused");
        }
        KOV_TRY(check_zip_entry(header, reader));
        if (++entries > MAX_ZIP_ENTRIES) return fail("zip has too many files");
    } while (reader.rest().size() >= ZIP_HEADER_BYTES);
    return {};
}

Result<void> check_file_attachment(ByteView data, std::string_view name, const SizeCaps& caps) {
    name = trim(name);
    if (name.empty() || name.size() > MAX_FILE_NAME_BYTES) {
        return fail("file name must be 1 to {} characters", MAX_FILE_NAME_BYTES);
    }
    if (!is_plain_text(name) || could_name_a_path(name)) return fail("file name must be a plain file name");
    if (has_program_extension(name)) return fail("that file type is refused");

    if (has_zip_signature(data)) {
        if (!fits(data, caps.video)) return fail("zip must fit the live video size");
        return check_zip(data, caps.video);
    }
    if (begins(data, PDF_START)) return check_pdf(data, caps.picture);
    if (has_jpeg_start(data)) return check_jpeg_picture(data, caps.picture);
    return fail("{}", UNKNOWN_FILE_TYPE);
}

Result<void> check_attachment(const Attachment& attachment, const SizeCaps& caps) {
    if (attachment.kind == Attachment::Kind::Picture) return check_jpeg_picture(attachment.data, caps.picture);
    if (attachment.kind == Attachment::Kind::Video) return check_video(attachment.data, caps.video);
    return check_file_attachment(attachment.data, attachment.name, caps);
}

types::MediaKind media_of(const Attachment& attachment) {
    const bool is_large = attachment.kind == Attachment::Kind::Video ||
                          (attachment.kind == Attachment::Kind::File && has_zip_signature(attachment.data));
    return is_large ? types::MediaKind::Video : types::MediaKind::Picture;
}

}  // namespace kov::wallet
