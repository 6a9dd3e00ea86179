#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "types/enums.h"

/// What may travel with a text. Attachments are judged by their content, before they are sealed and again when they are
/// opened, so every function here is safe on any bytes. Each reports the first rule that is broken.
namespace kov::wallet {

inline constexpr std::uint64_t MIN_ATTACHMENT_BYTES = 32;
inline constexpr std::size_t MAX_FILE_NAME_BYTES = 255;

inline constexpr std::string_view JPEG_START = "\xFF\xD8\xFF";
inline constexpr std::string_view JPEG_END = "\xFF\xD9";
inline constexpr std::string_view WEBM_START = "\x1A\x45\xDF\xA3";

/// The largest attachments, in bytes. A PDF counts as a picture and a zip as a video.
struct SizeCaps {
    std::uint64_t picture = 0;
    std::uint64_t video = 0;
};

struct Attachment {
    enum class Kind : std::uint8_t { Picture, Video, File };

    Kind kind = Kind::File;
    Bytes data;
    /// Of a file only. It is shown, and never used as a path.
    std::string name{};
};

bool has_jpeg_start(ByteView data);
bool has_zip_signature(ByteView data);

/// Executables, scripts and active web content, by their first bytes. What is too short to tell counts as one.
bool looks_like_program(ByteView data);

Result<void> check_jpeg_picture(ByteView data, std::uint64_t cap);
/// MP4 or WebM.
Result<void> check_video(ByteView data, std::uint64_t cap);
Result<void> check_pdf(ByteView data, std::uint64_t cap);
/// Walks the local file headers and unpacks nothing.
Result<void> check_zip(ByteView data, std::uint64_t cap);
/// A JPEG, a PDF or a zip under a plain name, which is judged without the white space around it.
Result<void> check_file_attachment(ByteView data, std::string_view name, const SizeCaps& caps);

/// The check that belongs to the attachment's kind.
Result<void> check_attachment(const Attachment& attachment, const SizeCaps& caps);

/// The class by which an attachment is padded, sealed and paid for.
types::MediaKind media_of(const Attachment& attachment);

}  // namespace kov::wallet
