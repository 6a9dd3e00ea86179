#include "proof/poseidon/poseidon.h"

#include <algorithm>
#include <bit>

#include "base/secret.h"
#include "proof/poseidon/kernels.h"
#include "proof/poseidon/rounds.h"

namespace kov::proof {
namespace {

/// Fewer pairs are hashed faster one by one than in half-empty vectors.
constexpr std::size_t MIN_PAIRS_FOR_LANES = 3;

void permute_in_place(PoseidonState<Fp>& state) {
    poseidon_rounds(state, [](std::size_t, std::size_t, Fp&) {});
}

}  // namespace

void poseidon_mds_layer(PoseidonState<Fp2>& state) {
    for (const auto component : {&Fp2::c0, &Fp2::c1}) {
        PoseidonState<Fp> base;
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) base[i] = state[i].*component;
        poseidon_mds_layer(base);
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i].*component = base[i];
    }
}

Bytes32 field_hash_to_bytes(const FieldHash& hash) {
    return std::bit_cast<Bytes32>(hash);
}

std::optional<FieldHash> field_hash_from_bytes(const Bytes32& bytes) {
    FieldHash hash;
    for (std::size_t i = 0; i < hash.size(); ++i) {
        const auto word = load_le<std::uint64_t>(ByteView(bytes).subspan(i * sizeof(Fp)));
        if (word >= FIELD_ORDER) return std::nullopt;
        hash[i] = Fp::from_canonical(word);
    }
    return hash;
}

PoseidonState<Fp> poseidon_permute(PoseidonState<Fp> state) {
    permute_in_place(state);
    return state;
}

FieldHash poseidon_hash_no_pad(std::span<const Fp> input) {
    // The permutation can be run backwards, so the whole state would give away a spend key in the input.
    Wiped<PoseidonState<Fp>> state{};
    for (std::size_t offset = 0; offset < input.size(); offset += SPONGE_RATE) {
        std::ranges::copy(input.subspan(offset, std::min(SPONGE_RATE, input.size() - offset)), state.begin());
        permute_in_place(state);
    }
    return {state[0], state[1], state[2], state[3]};
}

FieldHash poseidon_two_to_one(const FieldHash& left, const FieldHash& right) {
    const auto state = poseidon_permute({left[0], left[1], left[2], left[3], right[0], right[1], right[2], right[3]});
    return {state[0], state[1], state[2], state[3]};
}

void poseidon_hash_pairs(std::span<const FieldHash> children, std::span<FieldHash> parents) {
    ensure(children.size() >= 2 * parents.size(), "too few children for the parents");
    if (parents.size() >= MIN_PAIRS_FOR_LANES) {
        return KOV_FOR_ACTIVE_ISA(POSEIDON_KERNELS).hash_pairs(children.data(), parents.data(), parents.size());
    }
    for (std::size_t i = 0; i < parents.size(); ++i)
        parents[i] = poseidon_two_to_one(children[2 * i], children[2 * i + 1]);
}

}  // namespace kov::proof
