#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "crypto/hqc/reed_muller.h"
#include "crypto/hqc/reed_solomon.h"
#include "crypto/known_answers.h"
#include "support/data.h"

// Honest ciphertexts hardly ever reach the outer decoder with an error, so round trips would not find a fault here.

namespace kov::crypto::hqc {
namespace {

std::vector<size_t> distinct_places(size_t count, size_t limit, std::mt19937& random) {
    std::vector<size_t> places(limit);
    std::iota(places.begin(), places.end(), 0);
    std::ranges::shuffle(places, random);
    places.resize(count);
    return places;
}

TEST(ReedSolomon, MatchesTheKnownAnswers) {
    for (const auto& [received, message] : test::REED_SOLOMON_ANSWERS) {
        EXPECT_EQ(to_hex(reed_solomon_decode(to_array<OUTER_CODEWORD_BYTES>(test::unhex(received)))), message);
    }
}

TEST(ReedSolomon, CorrectsUpToItsBound) {
    std::mt19937 random(1);
    for (size_t errors = 0; errors <= 16; ++errors) {
        for (int trial = 0; trial < 100; ++trial) {
            Message message;
            std::ranges::generate(message, std::ref(random));
            OuterCodeword received = reed_solomon_encode(message);
            for (const size_t place : distinct_places(errors, received.size(), random))
                received[place] ^= 1 + random() % 255;
            ASSERT_EQ(reed_solomon_decode(received), message) << errors << " errors, trial " << trial;
        }
    }
}

TEST(ReedMuller, CorrectsUpToItsBoundForEveryByte) {
    constexpr size_t BLOCK_BITS = 640;
    constexpr size_t CORRECTABLE_BITS = BLOCK_BITS / 4 - 1;
    std::mt19937 random(2);
    for (unsigned first = 0; first < 256; first += OUTER_CODEWORD_BYTES) {
        OuterCodeword bytes;
        std::iota(bytes.begin(), bytes.end(), first);
        std::array<uint64_t, CODEWORD_WORDS> words;
        reed_muller_encode(bytes, words);
        for (size_t block = 0; block < bytes.size(); ++block) {
            for (const size_t bit : distinct_places(CORRECTABLE_BITS, BLOCK_BITS, random)) {
                words[block * INNER_BLOCK_WORDS + bit / 64] ^= uint64_t{1} << bit % 64;
            }
        }
        EXPECT_EQ(reed_muller_decode(words), bytes);
    }
}

}  // namespace
}  // namespace kov::crypto::hqc
