#include "proof/circuit/common_data.h"

#include <fmt/core.h>

#include <algorithm>
#include <numeric>

#include "base/arithmetic.h"

namespace kov::proof {
namespace {

/// Packs the sorted gate types into as few selector columns as keep every filtered constraint within `max_degree`.
/// A filter has one factor for each other gate of its group, and one more when there are other groups.
SelectorsInfo group_gates(std::span<const Gate> gates, std::size_t max_degree) {
    const std::size_t highest = gates.back().shape().degree;
    if (highest + gates.size() - 1 <= max_degree) return {std::vector<std::size_t>(gates.size()), {{0, gates.size()}}};
    if (highest >= max_degree) {
        panic(fmt::format("{} has too high degree. Consider increasing `quotient_degree_factor`.", gates.back().id()));
    }

    SelectorsInfo info;
    for (std::size_t i = 0; i < gates.size(); ++i) {
        const bool fits = i != 0 && i - info.groups.back().start + gates[i].shape().degree < max_degree;
        if (!fits) info.groups.push_back({i, i});
        ++info.groups.back().end;
        info.selector_indices.push_back(info.groups.size() - 1);
    }
    return info;
}

std::size_t largest(std::span<const Gate> gates, std::size_t GateShape::* size) {
    std::size_t result = 0;
    for (const Gate& gate : gates) result = std::max(result, gate.shape().*size);
    return result;
}

void check_arities(const FriParams& params) {
    const auto& arity_bits = params.reduction_arity_bits;
    const std::size_t total = std::accumulate(arity_bits.begin(), arity_bits.end(), std::size_t{0});
    if (total + params.config.cap_height > params.lde_bits()) panic("FRI total reduction arity is too large.");
}

std::vector<Fp> coset_shifts(std::size_t degree_bits, std::size_t num_routed_wires) {
    if (degree_bits > Fp::TWO_ADICITY) panic("assertion failed: n_log <= Self::TWO_ADICITY");
    if (num_routed_wires > (FIELD_ORDER - 1) >> degree_bits) panic("The subgroup does not have enough distinct cosets");
    return collect_field_powers(COSET_SHIFT, Fp(1), num_routed_wires);
}

void append_digest(std::vector<Fp>& elements, const KeccakDigest& digest) {
    const auto parts = digest_to_elements(digest);
    elements.insert(elements.end(), parts.begin(), parts.end());
}

/// Hashed between two ones that are as far apart as makes whole blocks of eight.
KeccakDigest hash_domain_separator(std::span<const Fp> separator) {
    std::vector<Fp> padded(separator.begin(), separator.end());
    padded.emplace_back(1);
    while ((padded.size() + 1) % SPONGE_RATE != 0) padded.emplace_back();
    padded.emplace_back(1);
    return keccak25_hash_field_elements(padded);
}

}  // namespace

CircuitSizes CommonCircuitData::sizes() const {
    return {.degree_bits = degree_bits(),
            .num_constants = num_constants,
            .num_routed_wires = config.num_routed_wires,
            .num_wires = config.num_wires,
            .num_challenges = config.num_challenges,
            .num_partial_products = num_partial_products,
            .quotient_degree_factor = quotient_degree_factor,
            .num_lookup_polys = num_lookup_polys};
}

CommonCircuitData make_common_data(CircuitConfig config, std::vector<Gate> gates, std::size_t degree_bits,
                                   std::size_t num_public_inputs, std::vector<LookupTable> luts, const Log& log) {
    const std::size_t factor = config.max_quotient_degree_factor;
    if (gates.empty()) panic("No gates?");
    if (factor == 0 || (factor == 1 && !luts.empty())) panic("chunk size must be non-zero");
    std::sort(gates.begin(), gates.end(), gate_sort_is_less);

    CommonCircuitData common;
    common.fri_params = fri_params_for_degree(config.fri_config, degree_bits, config.zero_knowledge, log);
    check_arities(common.fri_params);
    common.selectors_info = group_gates(gates, factor + 1);
    common.quotient_degree_factor = factor;
    common.num_gate_constraints = largest(gates, &GateShape::num_constraints);
    common.num_public_inputs = num_public_inputs;
    common.k_is = coset_shifts(degree_bits, config.num_routed_wires);
    // The product over the last chunk of wires is the next row's Z.
    common.num_partial_products = div_ceil(config.num_routed_wires, factor) - 1;
    if (!luts.empty()) {
        common.num_lookup_polys = 1 + div_ceil(LookupGate::slots_for(config.num_routed_wires), factor - 1);
        common.num_lookup_selectors = FIRST_TABLE_END + luts.size();
    }
    common.num_constants = common.first_gate_constant() + largest(gates, &GateShape::num_constants);
    common.config = std::move(config);
    common.gates = std::move(gates);
    common.luts = std::move(luts);
    return common;
}

VerifierOnlyData make_verifier_data(MerkleCap constants_sigmas_cap, std::size_t degree_bits,
                                    std::span<const Fp> domain_separator) {
    std::vector<Fp> elements;
    for (const KeccakDigest& digest : constants_sigmas_cap) append_digest(elements, digest);
    append_digest(elements, hash_domain_separator(domain_separator));
    elements.emplace_back(degree_bits);
    return {std::move(constants_sigmas_cap), keccak25_hash_field_elements(elements)};
}

}  // namespace kov::proof
