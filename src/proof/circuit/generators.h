#pragma once

// The witness generators. Each runs once, when all its dependencies have values, and derives further values from them.

#include <string>
#include <variant>
#include <vector>

#include "proof/circuit/witness.h"
#include "proof/gates/gate.h"

namespace kov::proof {

struct ConstantGenerator {
    std::size_t row = 0;
    std::size_t constant_index = 0;
    std::size_t wire_index = 0;
    Fp constant;
};

struct CopyGenerator {
    Target src;
    Target dst;
};

struct RandomValueGenerator {
    Target target;
};

/// Whether x and y are equal and, if not, the inverse of their difference.
struct EqualityGenerator {
    Target x;
    Target y;
    BoolTarget equal;
    Target inv;
};

/// Hands `num_limbs` bits of an integer to each of the `BaseSumGate` rows in `gates`, lowest bits first.
struct WireSplitGenerator {
    Target integer;
    std::vector<std::size_t> gates;
    std::size_t num_limbs = 0;
};

struct ArithmeticBaseGenerator {
    std::size_t row = 0;
    Fp const_0;
    Fp const_1;
    std::size_t i = 0;
};

struct ArithmeticExtensionGenerator {
    std::size_t row = 0;
    Fp const_0;
    Fp const_1;
    std::size_t i = 0;
};

struct MulExtensionGenerator {
    std::size_t row = 0;
    Fp const_0;
    std::size_t i = 0;
};

struct ReducingGenerator {
    std::size_t row = 0;
    ReducingExtensionGate gate;
};

struct BaseSplitGenerator {
    std::size_t row = 0;
    std::size_t num_limbs = 0;
};

struct LookupTableGenerator {
    std::size_t row = 0;
    LookupTable lut;
    std::size_t slot_nb = 0;
    std::size_t num_slots = 0;
    std::size_t last_lut_row = 0;
};

struct LookupGenerator {
    std::size_t row = 0;
    LookupTable lut;
    std::size_t slot_nb = 0;
};

struct PoseidonGenerator {
    std::size_t row = 0;
};

struct PoseidonMdsGenerator {
    std::size_t row = 0;
};

using WitnessGenerator =
    std::variant<ConstantGenerator, CopyGenerator, RandomValueGenerator, EqualityGenerator, WireSplitGenerator,
                 ArithmeticBaseGenerator, ArithmeticExtensionGenerator, MulExtensionGenerator, ReducingGenerator,
                 BaseSplitGenerator, LookupTableGenerator, LookupGenerator, PoseidonGenerator, PoseidonMdsGenerator>;

/// The generators of one row of `gate`, one for each operation in order. `constants` are the row's own.
std::vector<WitnessGenerator> gate_generators(const Gate& gate, std::size_t row, std::span<const Fp> constants);

/// The targets that must have values before the generator runs.
std::vector<Target> watched_targets(const WitnessGenerator& generator);

/// Appends the generator's values to `out`. All its watched targets have values. `random_value` is what a
/// `RandomValueGenerator` writes: the caller draws those for all of them at once.
void run_once(const WitnessGenerator& generator, const PartitionWitness& witness, Fp random_value,
              GeneratedValues& out);

std::string generator_id(const WitnessGenerator& generator);

/// The generator with all its fields, for diagnostics.
std::string generator_text(const WitnessGenerator& generator);

/// Appends the generator's fields, without its kind. A table is named by its position in `luts`.
void serialize_generator(const WitnessGenerator& generator, Bytes& out, std::span<const LookupTable> luts);

}  // namespace kov::proof
