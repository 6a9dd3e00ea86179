#include "crypto/shamir.h"

#include <gtest/gtest.h>

#include <bit>

#include "crypto/inputs.h"
#include "support/results.h"

namespace kov::crypto {
namespace {

using namespace test;
using Shares = std::vector<ShamirShare>;

TEST(Shamir, WorksInTheFieldOfAes) {
    // The line 0x2a + 0x57·x, with the products 0x57·0x83 = 0xc1 and 0x57·0x13 = 0xfe of FIPS 197.
    EXPECT_EQ(to_hex(must(shamir_combine(Shares{{0x83, {0x2a ^ 0xc1}}, {0x13, {0x2a ^ 0xfe}}}))), "2a");
}

TEST(Shamir, AnySetFromTheThresholdOnGivesTheSecret) {
    const auto secret = counting<72>(1);
    const Shares shares = must(shamir_split(secret, 3, 5));
    for (unsigned set = 0; set < 32; ++set) {
        if (std::popcount(set) < 2) continue;
        Shares chosen;
        for (unsigned i = 5; i-- > 0;) {
            if (set >> i & 1) chosen.push_back(shares[i]);
        }
        EXPECT_EQ(bytes_equal(must(shamir_combine(chosen)), secret), chosen.size() >= 3) << set;
    }
    EXPECT_NE(must(shamir_split(secret, 3, 5))[0].y, shares[0].y);

    const Shares most = must(shamir_split(secret, 32, 32));
    EXPECT_EQ(most.back().x, 32);
    EXPECT_TRUE(bytes_equal(must(shamir_combine(most)), secret));
}

TEST(Shamir, RefusesWhatCannotWork) {
    for (const auto& [threshold, count] : {std::pair(1U, 3U), {4, 3}, {2, 33}}) {
        EXPECT_EQ(outcome(shamir_split(Bytes(1), threshold, count)), "need 2 <= k <= n <= 32");
    }
    const std::pair<Shares, std::string_view> cases[] = {
        {{}, "need at least two shares"},
        {{{1, {7}}}, "need at least two shares"},
        {{{1, {}}, {2, {}}}, "shares do not match"},
        {{{1, {7}}, {2, {7, 7}}}, "shares do not match"},
        {{{5, {7}}, {5, {8}}, {0, {9}}}, "shares do not match"},
        {{{5, {7}}, {1, {8}}, {5, {9}}}, "duplicate share"},
    };
    for (const auto& [shares, expected] : cases) EXPECT_EQ(outcome(shamir_combine(shares)), expected);
}

}  // namespace
}  // namespace kov::crypto
