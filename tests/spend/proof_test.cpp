#include <gtest/gtest.h>

#include "base/parallel.h"
#include "platform/whole_file.h"
#include "proof/field/goldilocks.h"
#include "spend/prove.h"
#include "spend/verify.h"
#include "statements.h"
#include "support/data.h"
#include "support/fakes.h"
#include "support/variants.h"

namespace kov::spend {
namespace {

using proof::FIELD_ORDER;
using test::must;
using test::outcome;

constexpr std::size_t PROOF_SIZE = 165'658;
constexpr std::size_t INPUTS_AT = PROOF_SIZE - 18 * 8;
constexpr std::size_t INPUT_COUNT_AT = INPUTS_AT - 8;
constexpr std::size_t NONCE_AT = INPUT_COUNT_AT - 8;
/// After the magic, three caps, 257 openings, three more caps and the first leaf.
constexpr std::size_t FIRST_SIBLING_COUNT_AT = 4 + 3 * 400 + 257 * 16 + 3 * 400 + 84 * 8;

constexpr std::string_view REFUSED = "spend proof refused";
constexpr std::string_view CUT_SHORT = "spend proof refused: IoError";

class SpendProofs : public testing::Test {
protected:
    std::string verdict(ByteView proof) const { return outcome(verify_spend_proof(proof, sample_.expected)); }

    Bytes stored_with(std::size_t offset, ByteView replacement) const {
        Bytes proof = stored_;
        copy_bytes(ByteSpan(proof).subspan(offset), replacement);
        return proof;
    }

    const SampleSpend sample_ = must(bench_spend());
    const Bytes stored_ = must(platform::read_file(test::data_path("spend/sample.proof")));
};

TEST_F(SpendProofs, FollowFromTheRandomSourceAlone) {
    const auto prove = [&](std::uint64_t seed) {
        test::SeededRandom random(seed);
        return must(prove_spend(sample_.statement, random));
    };
    const SpendProof proof = prove(1);
    EXPECT_EQ(proof.size(), PROOF_SIZE);
    EXPECT_EQ(verdict(proof), "ok");
    EXPECT_FALSE(prove(2) == proof);
    test::for_each_isa([&] {
        const WorkerLimit limit(platform::active_isa() == platform::supported_isas().back() ? 1 : 3);
        EXPECT_TRUE(prove(1) == proof);
    });
}

TEST_F(SpendProofs, AreNotMadeWithoutRandomness) {
    struct : platform::RandomSource {
        Result<void> fill(ByteSpan) override { return fail("random source failed"); }
    } broken;
    EXPECT_EQ(outcome(prove_spend(sample_.statement, broken)), "spend prove failed: random source failed");
}

TEST_F(SpendProofs, AStoredOneHoldsInEveryLegalSpelling) {
    test::for_each_isa([&] { EXPECT_EQ(verdict(stored_), "ok"); });
    EXPECT_EQ(verdict(concat(stored_, bytes_of("more"))), "ok");
    for (const std::size_t offset : {NONCE_AT, PROOF_SIZE - 16, PROOF_SIZE - 8}) {
        const auto word = load_le<std::uint64_t>(ByteView(stored_).subspan(offset));
        EXPECT_EQ(verdict(stored_with(offset, le_bytes(word + FIELD_ORDER))), "ok") << offset;
    }
}

TEST_F(SpendProofs, BindEachPublicValue) {
    const std::pair<void (*)(SpendPublicInputs&), std::string_view> claims[] = {
        {[](SpendPublicInputs& c) { c.nullifier.bytes[0] ^= 1; }, "spend proof does not match the block"},
        {[](SpendPublicInputs& c) { c.anchor.bytes[9] ^= 1; }, "spend proof does not match the block"},
        {[](SpendPublicInputs& c) { c.pay_commitment.bytes[17] ^= 1; }, "spend proof does not match the block"},
        {[](SpendPublicInputs& c) { c.change_commitment.bytes[25] ^= 1; }, "spend proof does not match the block"},
        {[](SpendPublicInputs& c) { c.day = 2; }, "spend proof does not match the block day"},
        {[](SpendPublicInputs& c) { c.rate = RATE_FULL; }, "spend proof does not match the block day"},
    };
    for (const auto& [change, text] : claims) {
        SpendPublicInputs c = sample_.expected;
        change(c);
        EXPECT_EQ(outcome(verify_spend_proof(stored_, c)), text);
        const Bytes matching = concat(c.nullifier, c.anchor, c.pay_commitment, c.change_commitment,
                                      le_bytes<std::uint64_t>(c.day), le_bytes(c.rate));
        EXPECT_EQ(outcome(verify_spend_proof(stored_with(INPUTS_AT, matching), c)), REFUSED);
    }

    SpendPublicInputs claim = sample_.expected;
    copy_bytes(claim.nullifier.bytes, le_bytes(FIELD_ORDER));
    EXPECT_EQ(outcome(verify_spend_proof(stored_, claim)), "hash is not a field element");
    EXPECT_EQ(outcome(verify_spend_proof(bytes_of("KOS3"), claim)), CUT_SHORT);
    claim.rate = 5000;
    EXPECT_EQ(outcome(verify_spend_proof(bytes_of("KOS3"), claim)), "envelope is not a supported rate");
    EXPECT_EQ(outcome(verify_spend_proof(bytes_of("KOS"), claim)), "spend proof does not bind the note");
}

TEST_F(SpendProofs, NoByteCanChangeOrGo) {
    // Closely through all that comes before the second query round and after the last, in wider steps between.
    const auto step = [](std::size_t at) { return at < 11'000 || at > PROOF_SIZE - 1'400 ? 23 : 997; };
    for (std::size_t at = 0; at < PROOF_SIZE; at += step(at)) {
        const ByteArray<1> flipped{static_cast<std::uint8_t>(stored_[at] ^ (1 << at % 8))};
        EXPECT_NE(verdict(stored_with(at, flipped)), "ok") << at;
        EXPECT_EQ(verdict(ByteView(stored_).first(std::max<std::size_t>(at, 4))), CUT_SHORT) << at;
    }
    EXPECT_EQ(verdict(stored_with(NONCE_AT + 7, ByteArray<1>{1})), REFUSED);
    EXPECT_EQ(verdict(ByteView(stored_).first(PROOF_SIZE - 1)), CUT_SHORT);
}

TEST_F(SpendProofs, HostileCountsAreRefused) {
    for (const std::uint64_t count : {std::uint64_t{19}, std::uint64_t{1} << 61, MAX_VALUE}) {
        EXPECT_EQ(verdict(stored_with(INPUT_COUNT_AT, le_bytes(count))), CUT_SHORT);
    }
    EXPECT_EQ(verdict(stored_with(INPUT_COUNT_AT, le_bytes<std::uint64_t>(17))), REFUSED);

    // The path is given as many siblings as its count says, so that all the rest still parses.
    ASSERT_EQ(stored_[FIRST_SIBLING_COUNT_AT], 12);
    const ByteView before = ByteView(stored_).first(FIRST_SIBLING_COUNT_AT);
    const ByteView after = ByteView(stored_).subspan(FIRST_SIBLING_COUNT_AT + 1 + 12 * 25);
    for (const std::uint8_t count : {0, 11, 13, 255}) {
        EXPECT_EQ(verdict(concat(before, ByteArray<1>{count}, Bytes(count * 25), after)), REFUSED);
    }
}

}  // namespace
}  // namespace kov::spend
