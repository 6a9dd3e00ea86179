#include "proof/circuit/witness_generation.h"

#include <fmt/format.h>

namespace kov::proof {
namespace {

/// Hands out each generator once, as soon as the last class that it watches has a value.
class GeneratorQueue {
public:
    explicit GeneratorQueue(const ProverOnlyData& prover)
        : watchers_(prover.generator_indices_by_watches), missing_inputs_(prover.generators.size()) {
        for (const std::vector<std::size_t>& list : watchers_) {
            for (const std::size_t generator : list) ++missing_inputs_[generator];
        }
        for (std::size_t generator = 0; generator < missing_inputs_.size(); ++generator) {
            if (missing_inputs_[generator] == 0) ready_.push_back(generator);
        }
    }

    void class_got_value(std::size_t representative) {
        for (const std::size_t generator : watchers_[representative]) {
            if (--missing_inputs_[generator] == 0) ready_.push_back(generator);
        }
    }

    std::optional<std::size_t> next() {
        if (handed_out_ == ready_.size()) return std::nullopt;
        return ready_[handed_out_++];
    }

    std::size_t remaining() const { return missing_inputs_.size() - handed_out_; }

private:
    const std::vector<std::vector<std::size_t>>& watchers_;
    std::vector<std::size_t> missing_inputs_;
    std::vector<std::size_t> ready_;
    std::size_t handed_out_ = 0;
};

}  // namespace

SecretVector<Fp> draw_generator_values(const CircuitData& circuit, RandomElements& random) {
    SecretVector<Fp> values(circuit.prover_only.generators.size());
    random.fill(values);
    return values;
}

PartitionWitness run_witness_generators(const PartialWitness& inputs, const CircuitData& circuit,
                                        RandomElements& random, TimingTree& timing) {
    return run_witness_generators(inputs, circuit, draw_generator_values(circuit, random), timing);
}

PartitionWitness run_witness_generators(const PartialWitness& inputs, const CircuitData& circuit,
                                        std::span<const Fp> random_values, TimingTree& timing) {
    const std::vector<WitnessGenerator>& generators = circuit.prover_only.generators;
    const TimingScope scope(timing, fmt::format("run {} generators", generators.size()));
    if (random_values.size() != generators.size()) panic("a random value is missing for a generator");

    PartitionWitness witness(circuit.prover_only.representative_map);
    GeneratorQueue queue(circuit.prover_only);
    const auto apply = [&](const auto& values) {
        for (const auto& [target, value] : values) {
            if (const auto representative = witness.set_target(target, value)) queue.class_got_value(*representative);
        }
    };

    apply(inputs.values());
    GeneratedValues generated;
    while (const auto index = queue.next()) {
        generated.clear();
        run_once(generators[*index], witness, random_values[*index], generated);
        apply(generated);
    }
    if (queue.remaining() != 0) panic(fmt::format("{} generators weren't run", queue.remaining()));
    return witness;
}

}  // namespace kov::proof
