#include "proof/circuit/circuit_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

#include "proof/circuit/permutation.h"

namespace kov::proof {
namespace {

template <class... Args>
void report(const Log& log, LogLevel level, fmt::format_string<Args...> format, Args&&... args) {
    if (!log.admits(level)) return;
    log.sink(level, "tavrel::plonk::circuit_builder", fmt::format(format, std::forward<Args>(args)...));
}

CommonCircuitData common_data_of(const CircuitLayout& layout, std::size_t degree, const Log& log) {
    std::vector<Gate> gates = layout.gates;
    const Gate filler(NoopGate{});
    if (degree > layout.gate_instances.size() && std::find(gates.begin(), gates.end(), filler) == gates.end()) {
        gates.push_back(filler);
    }
    return make_common_data(layout.config, std::move(gates), log2_of_power_of_two(degree), layout.public_inputs.size(),
                            layout.luts, log);
}

std::size_t gate_index_by_id(const CommonCircuitData& common, const Gate& gate) {
    const auto found = std::find(common.gates.begin(), common.gates.end(), gate);
    if (found == common.gates.end()) panic(fmt::format("the circuit has no gate {}", gate.id()));
    return static_cast<std::size_t>(found - common.gates.begin());
}

void write_selector_polynomials(FieldMatrix& constants, const CommonCircuitData& common, const CircuitLayout& layout) {
    for (std::size_t column = 0; column < common.num_selectors(); ++column) {
        std::fill_n(constants.column_data(column), constants.rows(), Fp(UNUSED_SELECTOR));
    }
    const auto select = [&](const Gate& gate, std::size_t first_row, std::size_t count) {
        const std::size_t index = gate_index_by_id(common, gate);
        std::fill_n(constants.column_data(common.selectors_info.selector_indices[index]) + first_row, count, Fp(index));
    };
    const std::size_t placed = layout.gate_instances.size();
    for (std::size_t row = 0; row < placed; ++row) select(layout.gates[layout.gate_instances[row].gate], row, 1);
    if (placed < constants.rows()) select(Gate(NoopGate{}), placed, constants.rows() - placed);
}

void write_lookup_selectors(FieldMatrix& constants, const CommonCircuitData& common, const CircuitLayout& layout) {
    const auto mark = [&](std::size_t selector, std::size_t first_row, std::size_t last_row) {
        for (std::size_t row = first_row; row <= last_row; ++row) {
            constants.at(common.num_selectors() + selector, row) = Fp(1);
        }
    };
    for (std::size_t table = 0; table < layout.lookup_rows.size(); ++table) {
        const LookupWire& rows = layout.lookup_rows[table];
        mark(TABLE_ROWS, rows.last_lut_gate, rows.first_lut_gate);
        mark(LOOKUP_ROWS, rows.last_lu_gate, rows.last_lut_gate - 1);
        mark(INITIAL_ROW, rows.first_lut_gate + 1, rows.first_lut_gate + 1);
        mark(LAST_ROW, rows.last_lu_gate, rows.last_lu_gate);
        mark(FIRST_TABLE_END + table, rows.last_lut_gate, rows.last_lut_gate);
    }
}

void write_constant_polynomials(FieldMatrix& constants, const CommonCircuitData& common, const CircuitLayout& layout) {
    for (std::size_t row = 0; row < layout.gate_instances.size(); ++row) {
        std::size_t column = common.first_gate_constant();
        for (const Fp constant : layout.gate_instances[row].constants) constants.at(column++, row) = constant;
    }
}

FieldMatrix row_points(const CommonCircuitData& common) {
    FieldMatrix subgroup(1, common.degree());
    const auto powers = collect_field_powers(goldilocks_root_of_unity(common.degree_bits()), Fp(1), common.degree());
    std::copy(powers.begin(), powers.end(), subgroup.column_data(0));
    return subgroup;
}

std::vector<std::vector<std::size_t>> index_watchers(std::span<const WitnessGenerator> generators,
                                                     const RepresentativeMap& classes) {
    std::vector<std::vector<std::size_t>> watchers(classes.representatives.size());
    for (std::size_t generator = 0; generator < generators.size(); ++generator) {
        for (const Target target : watched_targets(generators[generator])) {
            std::vector<std::size_t>& list = watchers[classes.representative(target)];
            if (list.empty() || list.back() != generator) list.push_back(generator);
        }
    }
    return watchers;
}

ProverOnlyData preprocess(CircuitLayout layout, const BlindingRows& blinding, const CommonCircuitData& common,
                          TimingTree& timing) {
    ProverOnlyData prover;
    prover.blinding = blinding;
    prover.subgroup = row_points(common);
    prover.constants_sigmas = FieldMatrix(common.num_constants + common.config.num_routed_wires, common.degree());
    write_selector_polynomials(prover.constants_sigmas, common, layout);
    write_lookup_selectors(prover.constants_sigmas, common, layout);
    write_constant_polynomials(prover.constants_sigmas, common, layout);
    timed(timing, "generate sigma polynomials", [&] {
        prover.representative_map = partition_targets(layout.numbering(), layout.copy_constraints);
        write_sigma_polynomials(prover.constants_sigmas, common, prover.representative_map, blinding,
                                prover.subgroup.column(0));
    });

    const FriConfig& fri = common.config.fri_config;
    prover.constants_sigmas_commitment = commit_polynomial_values(
        prover.constants_sigmas, {.rate_bits = fri.rate_bits, .cap_height = fri.cap_height}, timing);
    prover.quotient_domain = make_quotient_domain(common);
    prover.generator_indices_by_watches = index_watchers(layout.generators, prover.representative_map);
    prover.generators = std::move(layout.generators);
    prover.public_inputs = std::move(layout.public_inputs);
    prover.lookup_rows = std::move(layout.lookup_rows);
    prover.lut_to_lookups = std::move(layout.lut_to_lookups);
    return prover;
}

}  // namespace

CircuitData build_circuit_data(CircuitBuilder builder, const BuildOptions& options) {
    const Log& log = options.log;
    TimingTree timing("preprocess", LogLevel::Trace);
    const auto start = std::chrono::steady_clock::now();

    CircuitLayout layout = std::move(builder).finish();
    report(log, LogLevel::Debug, "Degree before blinding & padding: {}", layout.gate_instances.size());
    const BlindingRows blinding = plan_blinding(layout.config, layout.gate_instances.size());
    if (layout.config.zero_knowledge) {
        report(log, LogLevel::Info, "Adding {} blinding terms for witness polynomials, and {}*2 for Z polynomials",
               blinding.regular, blinding.pairs);
    }
    const std::size_t degree = std::bit_ceil(blinding.end());
    report(log, LogLevel::Debug, "Degree after blinding & padding: {}", degree);

    CircuitData circuit;
    circuit.common = common_data_of(layout, degree, log);
    if (options.expected_common != nullptr && *options.expected_common != circuit.common) {
        report(log, LogLevel::Warn,
               "The expected circuit data passed to cyclic recursion method did not match the actual circuit");
    }
    const std::vector<Fp> domain_separator = std::move(layout.domain_separator);
    circuit.prover_only = preprocess(std::move(layout), blinding, circuit.common, timing);
    circuit.verifier_only = make_verifier_data(circuit.prover_only.constants_sigmas_commitment.tree.cap(),
                                               circuit.common.degree_bits(), domain_separator);

    timing.print(log);
    const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - start;
    report(log, LogLevel::Debug, "Building circuit took {}s", elapsed.count());
    return circuit;
}

}  // namespace kov::proof
