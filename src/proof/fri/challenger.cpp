#include "proof/fri/challenger.h"

#include <bit>

#include "hash/keccak.h"

namespace kov::proof {

SpongeState keccak_field_permute(const SpongeState& state) {
    SpongeState permuted;
    std::size_t filled = 0;
    for (ByteArray<32> link = hash::keccak256_of_public_block(element_bytes(state));;
         link = hash::keccak256_of_public_block(link)) {
        for (const std::uint64_t word : std::bit_cast<std::array<std::uint64_t, 4>>(link)) {
            if (word < FIELD_ORDER) permuted[filled++] = Fp::from_canonical(word);
            if (filled == SPONGE_WIDTH) return permuted;
        }
    }
}

void Challenger::duplex() {
    state_ = keccak_field_permute(state_);
    pending_inputs_ = 0;
    outputs_left_ = SPONGE_RATE;
}

void Challenger::observe_element(Fp element) {
    // An observation discards the outputs that are left, so it may overwrite them in place.
    outputs_left_ = 0;
    state_[pending_inputs_++] = element;
    if (pending_inputs_ == SPONGE_RATE) duplex();
}

void Challenger::observe_ext_elements(std::span<const Fp2> elements) {
    for (const Fp2 element : elements) {
        observe_element(element.c0);
        observe_element(element.c1);
    }
}

void Challenger::observe_field_hash(const FieldHash& hash) {
    for (const Fp element : hash) observe_element(element);
}

void Challenger::observe_keccak_digest(const KeccakDigest& digest) {
    for (const Fp element : digest_to_elements(digest)) observe_element(element);
}

void Challenger::observe_cap(std::span<const KeccakDigest> cap) {
    for (const KeccakDigest& digest : cap) observe_keccak_digest(digest);
}

Fp Challenger::get_challenge() {
    if (outputs_left_ == 0) duplex();
    return state_[--outputs_left_];
}

std::vector<Fp> Challenger::get_challenges(std::size_t count) {
    std::vector<Fp> challenges(count);
    for (Fp& challenge : challenges) challenge = get_challenge();
    return challenges;
}

Fp2 Challenger::get_extension_challenge() {
    const Fp c0 = get_challenge();
    const Fp c1 = get_challenge();
    return {c0, c1};
}

std::vector<std::size_t> Challenger::get_indices(std::size_t count, std::size_t bound) {
    std::vector<std::size_t> indices(count);
    for (std::size_t& index : indices) index = get_challenge().value() % bound;
    return indices;
}

}  // namespace kov::proof
