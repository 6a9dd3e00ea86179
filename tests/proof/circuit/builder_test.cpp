#include <gmock/gmock.h>

#include "base/hex.h"
#include "proof/circuit/extension_gadgets.h"
#include "proof/circuit/gadgets.h"
#include "support/circuits.h"
#include "support/field_samples.h"

namespace kov::proof {
namespace {

using test::Claim;
using test::light_config;
using test::panic_text;
using testing::ElementsAre;

TEST(Builder, FoldsTrivialOperationsAndReusesRepeatedOnes) {
    CircuitBuilder builder(light_config());
    const auto [x, y] = builder.add_virtual_targets<2>();
    const Target zero = builder.constant_target(Fp());
    const Target one = builder.constant_target(Fp(1));
    const Target three = builder.constant_target(Fp(3));
    EXPECT_EQ(builder.constant_target(Fp(FIELD_ORDER + 3)), three);
    EXPECT_EQ(builder.arithmetic(Fp(1), zero, y, x), x);
    EXPECT_EQ(builder.arithmetic(Fp(), x, one, y), x);
    EXPECT_EQ(builder.arithmetic(Fp(9), one, x, zero), x);
    EXPECT_EQ(builder.target_as_constant(builder.arithmetic(Fp(5), three, three, one)), Fp(14));
    EXPECT_EQ(builder.num_rows(), 0);

    EXPECT_EQ(builder.arithmetic(Fp(1), x, y, x), Target::wire(0, 3));
    EXPECT_EQ(builder.arithmetic(Fp(1), x, y, x), Target::wire(0, 3));
    EXPECT_EQ(builder.arithmetic(Fp(2), x, y, x), Target::wire(1, 3));
    Target last = builder.arithmetic(Fp(1), y, x, x);
    EXPECT_EQ(last, Target::wire(0, 7));
    for (int slot = 2; slot <= 20; ++slot) last = builder.arithmetic(Fp(1), last, x, y);
    EXPECT_EQ(last, Target::wire(2, 3));

    EXPECT_EQ(builder_mul(builder, {x, y}, {y, x}), extension_target_from_wires(3, 4));
    EXPECT_EQ(builder_add(builder, {x, y}, {y, x}), extension_target_from_wires(4, 6));
}

TEST(Builder, PanicsOnMisuse) {
    const auto with = [](auto change, auto use) {
        return panic_text([&] {
            CircuitConfig config = light_config();
            change(config);
            CircuitBuilder builder(config);
            use(builder);
            return build_circuit_data(std::move(builder));
        });
    };
    const auto nothing = [](auto&) {};
    const auto hash = [](auto& b) { b.add_public_input(); };
    EXPECT_EQ(with([](auto& c) { c.security_bits = 7; }, nothing), "FRI params fall short of target security");
    EXPECT_EQ(with(nothing, [](auto& b) { b.connect(Target::wire(0, 79), Target::wire(0, 80)); }),
              "Tried to route a wire that isn't routable");
    EXPECT_EQ(with(nothing, [](auto& b) { b.add_gate(Gate(NoopGate{}), {Fp(1)}); }), "Too many constants.");
    EXPECT_EQ(with(nothing, [](auto& b) { b.add_gate(Gate(ConstantGate{3})); }),
              "\"ConstantGate { num_consts: 3 }\" requires 3 constants, but our CircuitConfig has only 2");
    EXPECT_EQ(with(nothing, [](auto& b) { b.add_lookup_table(LookupTable({{1, 2}})); }), "LUT number 0 is unused");
    EXPECT_THAT(with([](auto& c) { c.num_wires = 134; }, hash),
                testing::EndsWith("requires 135 wires, but our CircuitConfig has only 134"));
    EXPECT_THAT(with([](auto& c) { c.max_quotient_degree_factor = 6; }, hash),
                testing::HasSubstr("has too high degree"));
    EXPECT_THAT(with([](auto& c) { c.max_quotient_degree_factor = 9; }, hash),
                testing::HasSubstr("higher than the rate"));
    EXPECT_EQ(with([](auto& c) { c.fri_config.reduction_strategy = FixedArities{{3, 3}}; }, nothing),
              "FRI total reduction arity is too large.");
}

TEST(Builder, WritesSelectorsConstantsAndCycles) {
    CircuitBuilder builder(light_config());
    for (int row = 0; row < 4; ++row) builder.add_gate(Gate(NoopGate{}));
    builder.constant_target(Fp(9));
    builder.constant_target(Fp(5));
    const Target link = builder.add_virtual_target();
    builder.connect(Target::wire(3, 2), link);
    builder.connect(Target::wire(3, 1), Target::wire(0, 5));
    builder.connect(link, Target::wire(0, 5));
    const CircuitData circuit = build_circuit_data(std::move(builder));

    const auto column = [&](std::size_t index) {
        std::vector<std::uint64_t> values;
        for (const Fp value : circuit.prover_only.constants_sigmas.column(index)) values.push_back(value.value());
        return values;
    };
    // The gates sort as no-op, constant, public input. The constants are 0, 5 and 9, in that order.
    EXPECT_THAT(column(0), ElementsAre(0, 0, 0, 0, 2, 1, 1, 0));
    EXPECT_THAT(column(1), ElementsAre(0, 0, 0, 0, 0, 0, 9, 0));
    EXPECT_THAT(column(2), ElementsAre(0, 0, 0, 0, 0, 5, 0, 0));

    const auto sigma = [&](std::size_t row, std::size_t wire) { return Fp(column(3 + wire)[row]); };
    const auto label = [](std::size_t row, std::size_t wire) {
        return exp_u64(Fp(7), wire) * exp_u64(goldilocks_root_of_unity(3), row);
    };
    EXPECT_EQ(sigma(0, 5), label(3, 1));
    EXPECT_EQ(sigma(3, 1), label(3, 2));
    EXPECT_EQ(sigma(3, 2), label(0, 5));
    EXPECT_EQ(sigma(7, 79), label(7, 79));
}

TEST(Builder, BlindingFollowsTheQueriesOfTheDegreeThatHasRoom) {
    CircuitConfig config = light_config();
    config.zero_knowledge = true;
    config.fri_config = {ConstantArity{3, 4}, 3, 4, 38, 16};
    const BlindingRows rows = plan_blinding(config, 40'000);
    EXPECT_EQ(rows.regular, 3384);
    EXPECT_EQ(rows.end(), 40'000 + 10'156);
}

TEST(Builder, ReportsToALogAndMixesInTheDomain) {
    std::vector<std::string> records;
    const Log log{LogLevel::Trace,
                  [&](LogLevel, std::string_view, std::string_view text) { records.emplace_back(text); }};
    const CircuitData plain = build_circuit_data(CircuitBuilder(light_config()));

    CircuitBuilder builder(light_config());
    builder.set_domain_separator({Fp(1)});
    builder.push_context("inner");
    EXPECT_EQ(builder.context_name_path(), "root > inner");
    builder.pop_context();
    const CircuitData separated = build_circuit_data(std::move(builder), {log, &plain.common});
    EXPECT_EQ(separated.verifier_only.constants_sigmas_cap, plain.verifier_only.constants_sigmas_cap);
    EXPECT_NE(separated.verifier_only.circuit_digest, plain.verifier_only.circuit_digest);
    EXPECT_EQ(records.front(), "Degree before blinding & padding: 2");
    EXPECT_THAT(records,
                Contains(AllOf(testing::StartsWith("| 0."), testing::EndsWith("s to generate sigma polynomials"))));

    const auto warning = Contains(testing::HasSubstr("did not match the actual circuit"));
    EXPECT_THAT(records, Not(warning));
    CircuitBuilder other(light_config());
    other.add_public_input();
    build_circuit_data(std::move(other), {log, &plain.common});
    EXPECT_THAT(records, warning);
}

TEST(TimingTree, NestsScopesAndNeverLowersTheirLevel) {
    TimingTree tree;
    tree.push_scope("a", LogLevel::Info);
    tree.push_scope("hidden", LogLevel::Trace);
    tree.pop_scope();
    tree.push_scope("b", LogLevel::Debug);
    std::vector<std::string> records;
    tree.print({LogLevel::Debug, [&](LogLevel level, std::string_view, std::string_view text) {
                    EXPECT_EQ(level, LogLevel::Debug);
                    records.push_back(fmt::format("{}{}", text.substr(0, text.find_first_not_of("| ")),
                                                  text.substr(text.find("s to ") + 5)));
                }});
    EXPECT_THAT(records, ElementsAre("root", "| a", "| | b"));
    for (int open = 3; open > 0; --open) tree.pop_scope();
    EXPECT_EQ(panic_text([&] { tree.pop_scope(); }), "assertion failed: self.is_open()");
}

TEST(Gadgets, EqualityCannotBeMisreported) {
    CircuitBuilder builder(light_config());
    const auto [x, y] = builder.add_virtual_targets<2>();
    const Target equal = builder_is_equal(builder, x, y).target;
    const CircuitData circuit = build_circuit_data(std::move(builder));
    const Target inv = std::get<EqualityGenerator>(circuit.prover_only.generators[0]).inv;

    for (const std::uint64_t other : {5, 6}) {
        for (const std::uint64_t answer : {0, 1, 2}) {
            // The inverse that satisfies the second constraint, wherever there is one.
            const Fp best_inv = (Fp(1) - Fp(answer)) * (Fp(5) - Fp(other));
            const auto forced =
                test::force_witness(circuit, {{x, Fp(5)}, {y, Fp(other)}, {equal, Fp(answer)}, {inv, best_inv}});
            EXPECT_EQ(Claim(circuit, forced).verdict() == "ok", answer == (other == 5 ? 1 : 0)) << other << answer;
        }
        EXPECT_EQ(test::generate_witness(circuit, {{x, Fp(5)}, {y, Fp(other)}}).get_target(equal), Fp(other == 5));
    }
}

TEST(Gadgets, BitSplitIsARangeCheck) {
    const struct {
        std::size_t bits;
        std::uint64_t value;
        bool fits;
    } cases[] = {{0, 0, true},
                 {0, 1, false},
                 {32, 0xffffffff, true},
                 {32, 1ULL << 32, false},
                 {63, 1ULL << 63, false},
                 {64, (1ULL << 63) + 5, true}};
    for (const auto& [num_bits, value, fits] : cases) {
        SCOPED_TRACE(fmt::format("{} in {} bits", value, num_bits));
        CircuitBuilder builder(light_config());
        const Target x = builder.add_virtual_target();
        const std::vector<BoolTarget> bits = builder_split_le_bits(builder, x, num_bits);
        const CircuitData circuit = build_circuit_data(std::move(builder));
        const PartitionWitness witness = test::force_witness(circuit, {{x, Fp(value)}});
        EXPECT_EQ(Claim(circuit, witness).verdict(), fits ? "ok" : test::BROKEN_IDENTITY);
        ASSERT_EQ(bits.size(), num_bits);
        for (std::size_t i = 0; i < num_bits && fits; ++i)
            EXPECT_EQ(witness.get_target(bits[i].target), Fp(value >> i & 1));
    }
}

TEST(Witness, FaultsNameTheTargetAndNoValue) {
    CircuitBuilder builder(light_config());
    const auto [x, y, copy] = builder.add_virtual_targets<3>();
    builder.connect(builder.arithmetic(Fp(1), x, x, x), y);
    builder.add_generator(CopyGenerator{y, copy});
    const CircuitData circuit = build_circuit_data(std::move(builder));

    EXPECT_EQ(test::generate_witness(circuit, {{x, Fp(3)}}).get_target(copy), Fp(12));
    EXPECT_EQ(panic_text([&] { return test::generate_witness(circuit, {}); }), "2 generators weren't run");
    EXPECT_EQ(panic_text([&] { return test::generate_witness(circuit, {{x, Fp(3)}, {y, Fp(13)}}); }),
              "Partition containing Wire(Wire { row: 0, column: 3 }) was set twice with different values");
    PartialWitness inputs;
    inputs.set_target(y, Fp(4));
    inputs.set_target(y, Fp(4));
    EXPECT_EQ(panic_text([&] { inputs.set_target(y, Fp(5)); }),
              "Target VirtualTarget { index: 1 } was set twice with different values");
}

TEST(Witness, GeneratorsHaveAnIdATextAndAStoredForm) {
    const LookupTable lut({{0, 5}, {9, 2}});
    const struct {
        WitnessGenerator generator;
        std::string id, fields, stored;
    } cases[] = {
        {WireSplitGenerator{Target::virtual_target(2), {3, 4}, 63}, "WireSplitGenerator",
         "{ integer: VirtualTarget { index: 2 }, gates: [3, 4], num_limbs: 63 }",
         "00"
         "0200000000000000"
         "0200000000000000"
         "0300000000000000"
         "0400000000000000"
         "3f00000000000000"},
        {RandomValueGenerator{Target::wire(1, 2)}, "RandomValueGenerator",
         "{ target: Wire(Wire { row: 1, column: 2 }) }", "0101000000000000000200000000000000"},
        {LookupGenerator{7, lut, 1}, "LookupGenerator", "{ row: 7, lut: [(0, 5), (9, 2)], slot_nb: 1 }",
         "070000000000000001000000000000000000000000000000"},
        {ReducingGenerator{5, {32}}, "ReducingExtensionGenerator",
         "ReducingGenerator { row: 5, gate: ReducingExtensionGate { num_coeffs: 32 } }",
         "05000000000000002000000000000000"},
    };
    for (const auto& [generator, id, fields, stored] : cases) {
        EXPECT_EQ(generator_id(generator), id);
        EXPECT_THAT(generator_text(generator), testing::EndsWith(fields + " }"));
        Bytes bytes;
        serialize_generator(generator, bytes, std::array{lut});
        EXPECT_EQ(to_hex(bytes), stored);
    }
}

}  // namespace
}  // namespace kov::proof
