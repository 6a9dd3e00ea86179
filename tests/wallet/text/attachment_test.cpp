#include "wallet/text/attachment.h"

#include <gtest/gtest.h>

#include "samples.h"
#include "support/results.h"

namespace kov::wallet {
namespace {

using namespace samples;
using test::outcome;

TEST(Attachment, PicturesAndVideosAreJudgedByContentAndSize) {
    const struct {
        Bytes data;
        bool is_picture;
        bool is_video;
    } cases[] = {
        {jpeg(32), true, false},
        {jpeg(100), true, false},
        {jpeg(31), false, false},
        {jpeg(101), false, false},
        {framed("\xFF\xD8\xFF", 40), false, false},
        {webm(), false, true},
        {framed("....ftyp", 100), false, true},
        {framed("....ftyp", 101), false, false},
        {framed("....ftyp", 31), false, false},
        {framed("MZ..ftyp", 40), false, false},
        {framed("\177ELFftyp", 40), false, false},
        {framed("PK\7\10ftyp", 40), false, false},
        {framed("\xFF\xD8\xFF.ftyp", 40), false, false},
        {{}, false, false},
    };
    for (const auto& [data, is_picture, is_video] : cases) {
        EXPECT_EQ(check_jpeg_picture(data, 100).has_value(), is_picture) << text_of(data);
        EXPECT_EQ(check_video(data, 100).has_value(), is_video) << text_of(data);
    }
}

TEST(Attachment, AFileGetsTheFirstRuleThatItBreaks) {
    const std::string_view program = "zip may not carry a program";
    const std::string_view damaged = "zip is damaged";
    const std::string_view bomb = "zip bomb is refused";
    const struct {
        Bytes data;
        std::string_view outcome;
        std::string name = "x.bin";
    } cases[] = {
        {pdf(), "ok", "\u2003report.PDF "},
        {jpeg(), "ok", std::string(255, 'x')},
        {pdf(), "file name must be 1 to 255 characters", std::string(256, 'x')},
        {pdf(), "file name must be 1 to 255 characters", " "},
        {pdf(), "file name must be a plain file name", "a..b.pdf"},
        {pdf(), "file name must be a plain file name", "c:a.pdf"},
        {pdf(), "file name must be a plain file name", "a\u0085b.pdf"},
        {pdf(), "that file type is refused", "setup.EXE"},
        {pdf(), "that file type is refused", "exe"},
        {webm(), "file must be a jpeg, a pdf, or a zip"},
        {framed("%PDF-", 3'001, "%%EOF"), "file must be a jpeg, a pdf, or a zip"},
        {jpeg(3'001), "picture must be a jpeg that fits the live size"},
        {concat(pdf(), Bytes(2'043)), "ok"},
        {concat(pdf(), Bytes(2'044)), "pdf is incomplete"},
        {pdf("/OpenAction"), "pdf actions are refused"},
        {zip({}, 32), "ok"},
        {zip({}, 33), "zip has too many files"},
        {zip({.content = std::string(3'966, 'x')}), "zip must fit the live video size"},
        {framed("PK\5\6", 40), "zip must start as a zip"},
        {concat(zip(), Bytes(29)), "ok"},
        {concat(zip(), Bytes(30)), damaged},
        {concat(zip(), framed("PK\1\2", 46)), "ok"},
        {zip({.claimed_excess = 1}), damaged},
        {zip({.claimed_excess = 0xFFFF'FFF0}), damaged},
        {zip({.claimed_extra = 0xFFFF}), damaged},
        {zip({.claimed_excess = 0xFFFF'FFFA}), bomb},
        {zip({.unpacked = 4'001}), bomb},
        {zip({.unpacked = 4'000}, 2), "ok"},
        {zip({.unpacked = 4'000}, 3), bomb},
        {zip({.flags = 1}), "encrypted zip is refused"},
        {zip({.name = "\xFF"}), "zip name is not text"},
        {zip({.name = "docs/readme.txt"}), "zip path is refused"},
        {zip({.name = std::string("a\0.txt", 6)}), "zip path is refused"},
        {zip({.name = "run.Sh"}), program},
        {zip({.content = ""}), program},
        {zip({.content = "PK\3\4"}), program},
        {zip({.content = "MZ", .method = 8}), "ok"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(outcome(check_file_attachment(row.data, row.name, {3'000, 4'000})), row.outcome) << &row - cases;
    }
    EXPECT_EQ(outcome(check_zip(bytes_of("PK\3\4"), 100)), damaged);
}

}  // namespace
}  // namespace kov::wallet
