#include "proof/field/packed.h"
#include "proof/poseidon/kernels.h"
#include "proof/poseidon/rounds.h"

namespace kov::proof::KOV_ISA {
namespace {

void hash_pairs(const FieldHash* children, FieldHash* parents, std::size_t count) {
    constexpr std::size_t WIDTH = PackedField::WIDTH;
    constexpr std::size_t HASH_SIZE = std::tuple_size_v<FieldHash>;
    for (std::size_t first = 0; first < count; first += WIDTH) {
        const std::size_t used = count - first < WIDTH ? count - first : WIDTH;
        PoseidonState<PackedField> state;
        for (std::size_t i = 0; i < 2 * HASH_SIZE; ++i) {
            Fp lanes[WIDTH];
            for (std::size_t lane = 0; lane < used; ++lane) {
                lanes[lane] = children[2 * (first + lane) + i / HASH_SIZE][i % HASH_SIZE];
            }
            state[i] = PackedField::load(lanes);
        }
        poseidon_rounds(state, [](std::size_t, std::size_t, PackedField&) {});
        for (std::size_t lane = 0; lane < used; ++lane) {
            for (std::size_t i = 0; i < HASH_SIZE; ++i) parents[first + lane][i] = state[i].lane(lane);
        }
    }
}

}  // namespace

const PoseidonKernels POSEIDON_KERNELS{hash_pairs};

}  // namespace kov::proof::KOV_ISA
