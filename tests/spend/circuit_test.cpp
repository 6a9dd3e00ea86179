// A cheat does not call `prove_spend`. These tests go round its checks, and round the honest witness generation, and
// leave it to the verifier alone to refuse.

#include <gtest/gtest.h>

#include "base/hex.h"
#include "proof/circuit/partial_products.h"
#include "spend/verifier_key.h"
#include "spend/witness.h"
#include "statements.h"
#include "support/circuits.h"

namespace kov::spend {
namespace {

using proof::FIELD_ORDER;
using proof::Fp;
using test::BROKEN_IDENTITY;
using test::Claim;
using test::TargetValues;

const SpendCircuit& light_circuit() {
    static const SpendCircuit circuit = build_spend_circuit(test::light_config());
    return circuit;
}

TargetValues inputs_of(const SpendStatement& statement) {
    const proof::PartialWitness witness = test::must(spend_witness(light_circuit().targets, statement));
    return {witness.values().begin(), witness.values().end()};
}

std::string verdict(const TargetValues& inputs) {
    return Claim(light_circuit().data, test::force_witness(light_circuit().data, inputs)).verdict();
}

/// The verdict when `changes` replace inputs, and the four public hashes are whatever the circuit then computes.
std::string verdict_with(const SpendStatement& statement, TargetValues changes) {
    changes.merge(inputs_of(statement));
    for (std::size_t i = 0; i < 16; ++i) changes.erase(light_circuit().data.prover_only.public_inputs[i]);
    return verdict(changes);
}

const SpendTargets& targets() {
    return light_circuit().targets;
}

TEST(SpendCircuit, IsTheOneThatTheVerifierKeyPins) {
    const proof::CircuitData& built = spend_circuit().data;
    EXPECT_EQ(to_hex(built.verifier_only.circuit_digest.bytes), "ccbdf37de067b34437b77d17ef4b0b41ef703a2ba86b274b37");
    EXPECT_TRUE(built.verifier_only == spend_verifier_key().verifier_only);
    EXPECT_TRUE(built.common == spend_verifier_key().common);
}

TEST(SpendCircuit, TrueStatementsHoldAtTheEdges) {
    SpendStatement rightmost = spend_of(1000, 100, RATE_TENTH);
    rightmost.position = 0xffffffff;
    SpendStatement mined_today = spend_of(1000, 100, RATE_TENTH);
    mined_today.spend_day = 0;
    for (const SpendStatement& statement : {
             rightmost,
             mined_today,
             spend_of(MAX_VALUE, MAX_VALUE / 10, RATE_TENTH),
             spend_of(MAX_VALUE, MAX_VALUE, RATE_FULL),
             spend_of(1ULL << 33, 0xffffffff, RATE_FULL),
             spend_of(0, 0, RATE_TENTH),
             spend_of(905'000, 5'000, RATE_TENTH, {1, 1'000'000, 95'000}),
             spend_of(905'000, 90'500, RATE_TENTH, {0, 1'000'000, 95'000}),
             // A base of p is zero in the field, and still a window.
             spend_of(1000, 1000, RATE_TENTH, {1, FIELD_ORDER, 0xffffffff}),
         }) {
        SCOPED_TRACE(fmt::format("{} of {}", statement.pay_value, statement.note_value));
        EXPECT_EQ(test::outcome(check_spend_statement(statement)), "ok");
        EXPECT_EQ(verdict(inputs_of(statement)), "ok");
        EXPECT_EQ(verdict_with(statement, {}), "ok");
    }
}

TEST(SpendCircuit, FalseStatementsAreRefused) {
    const std::pair<std::string_view, void (*)(SpendStatement&)> cheats[] = {
        {"value from nothing", [](SpendStatement& s) { ++s.change_value; }},
        {"value from nothing in the high half", [](SpendStatement& s) { s.change_value += 1ULL << 32; }},
        {"outputs that wrap at 2^64", [](SpendStatement& s) { s = spend_of(1000, 2000, RATE_FULL, {1, 9000, 0}); }},
        {"one over the cap", [](SpendStatement& s) { s = spend_of(1009, 101, RATE_TENTH); }},
        {"2^32 over the cap", [](SpendStatement& s) { s = spend_of(10ULL << 32, 2ULL << 32, RATE_TENTH); }},
        {"over what is left today", [](SpendStatement& s) { s = spend_of(905, 6, RATE_TENTH, {1, 1000, 95}); }},
        {"a use that wraps", [](SpendStatement& s) { s = spend_of(900, 5, RATE_FULL, {1, MAX_VALUE, MAX_VALUE}); }},
        {"another rate", [](SpendStatement& s) { s = spend_of(0, 0, 5000); }},
        {"another's note", [](SpendStatement& s) { s.spend_key.data()[31] ^= 1; }},
        {"change to another", [](SpendStatement& s) { s.change_owner[31] ^= 1; }},
    };
    for (const auto& [name, cheat] : cheats) {
        SpendStatement statement = spend_of(1000, 100, RATE_TENTH);
        cheat(statement);
        EXPECT_EQ(verdict(inputs_of(statement)), BROKEN_IDENTITY) << name;
    }
}

/// Every equation of these holds in the field. Only a range check or a bit check stands in their way.
TEST(SpendCircuit, FieldElementsCannotStandInForIntegers) {
    const SpendTargets& t = targets();
    const Fp minus_one = -Fp(1);

    SpendStatement wraps_at_p = spend_of(1000, 2000, RATE_FULL, {1, 9000, 0});
    wraps_at_p.change_value = FIELD_ORDER - 1000;
    EXPECT_EQ(verdict_with(wraps_at_p, {{t.conserve_lo, Fp(1000)}, {t.conserve_carry, -Fp(0xfffffffe)}}),
              BROKEN_IDENTITY);
    EXPECT_EQ(verdict_with(wraps_at_p, {{t.change.value.lo, -Fp(1000)},
                                        {t.change.value.hi, Fp()},
                                        {t.conserve_lo, Fp(1000)},
                                        {t.conserve_carry, Fp()}}),
              BROKEN_IDENTITY);

    const SpendStatement over = spend_of(1000, 101, RATE_TENTH);
    EXPECT_EQ(verdict_with(over, {{t.slack_limbs.lo, minus_one}, {t.sum_cap.lo, Fp(100)}}), BROKEN_IDENTITY);
    EXPECT_EQ(verdict_with(over, {{t.slack_limbs.lo, Fp(0xffffffff)},
                                  {t.slack_limbs.hi, minus_one},
                                  {t.sum_cap.lo, Fp(100)},
                                  {t.sum_cap.carry, Fp(1)}}),
              BROKEN_IDENTITY);
    EXPECT_EQ(verdict_with(spend_of(1009, 101, RATE_TENTH), {{t.tenth.quotient_limbs.lo, Fp(101)},
                                                             {t.tenth.remainder, minus_one},
                                                             {t.tenth.remainder_rest, Fp(10)}}),
              BROKEN_IDENTITY);
    EXPECT_EQ(verdict_with(spend_of(1000, 100, RATE_TENTH), {{t.path_bits[31], Fp(2)}}), BROKEN_IDENTITY);
}

/// That takes in a false nullifier, anchor, commitment, day and rate, and any helper value that nothing constrains.
TEST(SpendCircuit, NoInputCanBeChangedAlone) {
    const SpendTargets& t = targets();
    TargetValues honest = inputs_of(spend_of(905'000, 5'000, RATE_TENTH, {1, 1'000'000, 95'000}));
    // These are connected to other inputs, and so have no value of their own.
    for (const proof::Target limb : t.change.owner) honest.erase(limb);
    honest.erase(t.conserve_lo);
    // All levels of the path are wired alike.
    const proof::Target first_skipped = t.path_bits[1];
    const proof::Target last_level = t.path_bits.back();

    const proof::CircuitData& circuit = light_circuit().data;
    for (const auto& [target, value] : honest) {
        if (target >= first_skipped && target < last_level) continue;
        TargetValues inputs = honest;
        inputs[target] += Fp(1);
        EXPECT_EQ(Claim(circuit, test::force_witness(circuit, inputs)).verdict(), BROKEN_IDENTITY)
            << target_text(target);
    }
}

TEST(SpendCircuit, BlindingReachesZAndThePartialProducts) {
    const proof::CircuitData& circuit = spend_circuit().data;
    const proof::PartitionWitness witness = test::generate_witness(circuit, inputs_of(spend_of(1000, 100, RATE_TENTH)));
    const auto challenges = proof::CircuitTranscript(circuit.common, circuit.verifier_only, {}).after_wires({});
    const auto accumulators_of = [&](const Claim& claim) {
        proof::FieldMatrix columns(circuit.common.num_accumulator_polys(), circuit.common.degree());
        permutation_partial_products(circuit, claim.trace, challenges.permutations, columns);
        return columns;
    };
    const auto fewest_differences = [](const proof::FieldMatrix& a, const proof::FieldMatrix& b) {
        std::size_t fewest = a.rows();
        for (std::size_t column = 0; column < a.columns(); ++column) {
            std::size_t differences = 0;
            for (std::size_t row = 0; row < a.rows(); ++row) differences += a.at(column, row) != b.at(column, row);
            fewest = std::min(fewest, differences);
        }
        return fewest;
    };

    const Claim first(circuit, witness, 1);
    const Claim second(circuit, witness, 2);
    EXPECT_EQ(fewest_differences(first.trace, second.trace), 2472);
    EXPECT_EQ(fewest_differences(accumulators_of(first), accumulators_of(second)), 2474);
}

}  // namespace
}  // namespace kov::spend
