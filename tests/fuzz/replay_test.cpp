#include <gtest/gtest.h>

#include "base/text.h"
#include "fuzz/target.h"
#include "support/data.h"
#include "support/folder_files.h"

namespace kov::fuzz {
namespace {

/// A corpus holds one input on each line, with %XX for a byte that does not print.
Bytes unescape(std::string_view line) {
    Bytes input;
    for (size_t at = 0; at < line.size(); at += line[at] == '%' ? 3 : 1) {
        input.push_back(line[at] == '%' ? test::unhex(line.substr(at + 1, 2)).front() : line[at]);
    }
    return input;
}

class Replay : public testing::TestWithParam<const Target*> {};

// A target whose seeds are refused would fuzz only the first check of its reader.
TEST_P(Replay, SeedsAreAccepted) {
    const Seeds seeds = GetParam()->seeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
        EXPECT_LE(seeds[i].size(), GetParam()->max_input_bytes) << "seed " << i;
        EXPECT_TRUE(GetParam()->run(seeds[i])) << "seed " << i;
    }
}

TEST_P(Replay, CorpusBreaksNothing) {
    const std::string corpus = test::file_text(test::data_path(fmt::format("../fuzz/corpus/{}.txt", GetParam()->name)));
    size_t number = 0;
    for (const std::string_view line : split(corpus, '\n')) {
        ++number;
        EXPECT_NO_THROW(GetParam()->run(unescape(line))) << "line " << number;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, testing::ValuesIn(all_targets().begin(), all_targets().end()),
                         [](const auto& target) { return std::string(target.param->name); });

}  // namespace
}  // namespace kov::fuzz
