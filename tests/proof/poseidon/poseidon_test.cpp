#include "proof/poseidon/poseidon.h"

#include "proof/poseidon/rounds.h"
#include "support/field_samples.h"
#include "support/variants.h"

namespace kov::proof {
namespace {

template <std::size_t N>
std::array<Fp, N> elements(const std::uint64_t (&words)[N]) {
    std::array<Fp, N> result;
    for (std::size_t i = 0; i < N; ++i) result[i] = Fp(words[i]);
    return result;
}

/// The permutation as it is defined, with dense matrices throughout. It records what enters the S-boxes.
template <class F>
void plain_permutation(PoseidonState<F>& state, std::vector<F>& sbox_inputs) {
    for (std::size_t round = 0; round < 30; ++round) {
        for (std::size_t i = 0; i < 12; ++i) {
            state[i] += Fp(POSEIDON_ROUND_CONSTANTS[round][i]);
            if (i != 0 && round >= 4 && round < 26) continue;
            sbox_inputs.push_back(state[i]);
            state[i] = exp_u64(state[i], 7);
        }
        PoseidonState<F> mixed{state[0] * Fp(8)};
        for (std::size_t i = 0; i < 12; ++i) {
            for (std::size_t j = 0; j < 12; ++j) {
                mixed[i] += state[(i + j) % 12] * Fp(static_cast<std::uint64_t>(MDS_CIRCULANT_ROW[j]));
            }
        }
        state = mixed;
    }
}

template <class F>
void expect_plain_definition(PoseidonState<F> state) {
    PoseidonState<F> expected = state;
    std::vector<F> expected_inputs;
    plain_permutation(expected, expected_inputs);
    std::vector<F> inputs;
    poseidon_rounds(state, [&](std::size_t, std::size_t, F& value) { inputs.push_back(value); });
    EXPECT_EQ(state, expected);
    EXPECT_EQ(inputs, expected_inputs);
}

TEST(Poseidon, PermutationKnownAnswer) {
    EXPECT_EQ(poseidon_permute(elements({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})),
              elements({0xd64e1e3efc5b8e9e, 0x53666633020aaa47, 0xd40285597c6a8825, 0x613a4f81e81231d2,
                        0x414754bfebd051f0, 0xcb1f8980294a023f, 0x6eb2a9e4d54a9d0f, 0x1902bc3af467e056,
                        0xf045d5eafdc6021f, 0xe4150f77caaa3be5, 0xc9bfd01d39b50cce, 0x5c0a27fcb0e1459b}));
}

TEST(Poseidon, SpongeKnownAnswers) {
    EXPECT_EQ(poseidon_hash_no_pad({}), FieldHash{});
    EXPECT_EQ(poseidon_hash_no_pad(elements({0})),
              elements({0x3c18a9786cb0b359, 0xc4055e3364a246c3, 0x7953db0ab48808f4, 0xc71603f33a1144ca}));
    EXPECT_EQ(poseidon_hash_no_pad(elements({1, 2, 3, 4, 5, 6, 7, 8})),
              elements({0xd110aa6a46373941, 0x8f238fcceb658894, 0x9cd4f8353866fb4f, 0x274913f0007aa232}));
    EXPECT_EQ(poseidon_hash_no_pad(elements({1, 2, 3, 4, 5, 6, 7, 8, 9})),
              elements({0x5a90f7c562413c2b, 0xa1874b91e26076d4, 0x37b5cd4fe1fb94da, 0x3db54acf2fa3b131}));
}

TEST(Poseidon, SparseRoundsShowTheHookWhatThePlainDefinitionComputes) {
    const std::vector<Fp> edges = test::edge_elements();
    const std::vector<Fp> samples = test::sample_elements(12, 3);
    PoseidonState<Fp> base;
    PoseidonState<Fp2> extension;
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) {
        base[i] = edges[i];
        extension[i] = {samples[i], edges[i]};
    }
    expect_plain_definition(base);
    expect_plain_definition(extension);
}

TEST(Poseidon, PairsInLanesAgreeWithTheSponge) {
    const std::vector<Fp> words = test::sample_elements(8 * 19, 4);
    std::vector<FieldHash> children(words.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) children[i / 4][i % 4] = words[i];
    test::for_each_isa([&] {
        for (const std::size_t count : {1U, 8U, 19U}) {
            std::vector<FieldHash> parents(count);
            poseidon_hash_pairs(children, parents);
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(parents[i], poseidon_hash_no_pad(std::span(words).subspan(8 * i, 8)));
            }
        }
    });
}

}  // namespace
}  // namespace kov::proof
