#include "proof/fri/merkle_tree.h"

#include "base/hex.h"
#include "base/panic.h"
#include "support/field_samples.h"
#include "support/variants.h"

namespace kov::proof {
namespace {

/// The cap, one hash at a time.
MerkleCap plain_cap(const FieldMatrix& leaves, std::size_t cap_height) {
    MerkleCap level;
    for (std::size_t row = 0; row < leaves.rows(); ++row) level.push_back(keccak25_leaf_digest(leaves.row(row)));
    for (; level.size() > (std::size_t{1} << cap_height); level.resize(level.size() / 2)) {
        for (std::size_t i = 0; i < level.size() / 2; ++i)
            level[i] = keccak25_two_to_one(level[2 * i], level[2 * i + 1]);
    }
    return level;
}

TEST(KeccakDigest, KnownAnswers) {
    const std::vector<Fp> leaf{Fp(1), Fp(2), Fp(3), Fp(4)};
    EXPECT_EQ(to_hex(keccak25_leaf_digest(leaf).bytes), "640b0b078ab53ad25f8931012f23575a81fe30c9ebe09cfe7d");
    EXPECT_EQ(to_hex(keccak25_leaf_digest(std::span(leaf).first(3)).bytes),
              "01000000000000000200000000000000030000000000000000");
    EXPECT_EQ(to_hex(keccak25_two_to_one({}, {}).bytes), "767bfb6ead6760f170718f8074950b9439f9d58e73b64f2554");
}

TEST(KeccakMerkleTree, LanesAgreeWithSingleHashesAndEveryPathHolds) {
    // The widths lie around the limit of unhashed leaves and around Keccak's block of 17 words.
    const struct {
        std::size_t width, leaf_count, cap_height;
    } shapes[] = {{4, 1, 0}, {3, 2, 0}, {4, 16, 4}, {16, 32, 4}, {17, 128, 0}, {18, 64, 1}, {34, 4, 1}, {5, 2048, 2}};
    test::for_each_isa([&] {
        for (const auto [width, leaf_count, cap_height] : shapes) {
            const KeccakMerkleTree tree(test::sample_matrix(width, leaf_count, width), cap_height);
            ASSERT_EQ(tree.cap(), plain_cap(tree.leaves(), cap_height)) << width << " by " << leaf_count;
            for (std::size_t i = 0; i < leaf_count; i += leaf_count / 16 + 1) {
                const std::vector<Fp> leaf = tree.leaves().row(i);
                const MerkleProof proof = tree.prove(i);
                const MerkleOpening opening{leaf, i, proof.siblings};
                ASSERT_EQ(verify_merkle_proofs_to_cap({&opening, 1}, tree.cap()), std::vector{true});
            }
        }
    });
}

TEST(KeccakMerkleTree, OnlyTheTrueClaimsOfABatchHold) {
    const KeccakMerkleTree tree(test::sample_matrix(6, 32, 0), 2);
    const std::vector<Fp> leaf = tree.leaves().row(13);
    const std::vector<KeccakDigest> path = tree.prove(13).siblings;
    std::vector<Fp> other_leaf = leaf;
    other_leaf.back() += Fp(1);
    std::vector<KeccakDigest> other_path = path;
    other_path.back().bytes.back() ^= 1;

    const std::vector<MerkleOpening> claims{
        {leaf, 13, path},       {other_leaf, 13, path}, {leaf, 13, other_path},
        {leaf, 12, path},       {leaf, 13 + 8, path},   {leaf, 13 + 32, path},
        {leaf, SIZE_MAX, path}, {{}, 13, path},         {leaf, 13, std::span(path).first(2)},
        {leaf, 13, path},
    };
    std::vector<bool> expected(claims.size());
    expected.front() = expected.back() = true;
    test::for_each_isa([&] { EXPECT_EQ(verify_merkle_proofs_to_cap(claims, tree.cap()), expected); });

    MerkleCap other_cap = tree.cap();
    other_cap[1].bytes.back() ^= 1;
    EXPECT_FALSE(verify_merkle_proofs_to_cap(claims, other_cap).front());
}

TEST(KeccakMerkleTree, LeavesFilledInBlocksMakeTheSameTree) {
    // Blocks smaller than a hashing task, blocks whose roots lie below the cap, and above it.
    const struct {
        std::size_t width, leaf_count, cap_height, block_rows, tasks;
    } shapes[] = {{20, 2048, 2, 256, 3}, {5, 1024, 8, 64, 1}, {18, 2048, 0, 128, 7}, {4, 64, 1, 64, 2}};
    for (const auto [width, leaf_count, cap_height, block_rows, tasks] : shapes) {
        const FieldMatrix leaves = test::sample_matrix(width, leaf_count, width);
        const KeccakMerkleTree::LeafBlocks blocks{
            block_rows, tasks, [&](FieldMatrix& target, std::size_t block, std::size_t task) {
                for (std::size_t column = task; column < width; column += tasks) {
                    for (std::size_t row = block * block_rows; row < (block + 1) * block_rows; ++row)
                        target.at(column, row) = leaves.at(column, row);
                }
            }};
        const KeccakMerkleTree tree(FieldMatrix(width, leaf_count), cap_height, blocks);
        ASSERT_EQ(tree.cap(), plain_cap(leaves, cap_height)) << width << " by " << leaf_count;
        const std::vector<Fp> last = leaves.row(leaf_count - 1);
        const MerkleProof proof = tree.prove(leaf_count - 1);
        const MerkleOpening opening{last, leaf_count - 1, proof.siblings};
        EXPECT_EQ(verify_merkle_proofs_to_cap({&opening, 1}, tree.cap()), std::vector{true});
    }
}

TEST(KeccakMerkleTree, AFailedFillReachesTheCaller) {
    const KeccakMerkleTree::LeafBlocks blocks{64, 4, [](FieldMatrix&, std::size_t block, std::size_t task) {
                                                  if (block == 5 && task == 2) panic("no leaves");
                                              }};
    EXPECT_EQ(test::panic_text([&] { return KeccakMerkleTree(FieldMatrix(4, 1024), 0, blocks); }), "no leaves");
}

TEST(KeccakMerkleTree, RefusesACapAboveItsLeaves) {
    EXPECT_EQ(test::panic_text([] { return KeccakMerkleTree(FieldMatrix(4, 32), 6); }),
              "cap_height=6 should be at most log2(leaves.len())=5");
}

}  // namespace
}  // namespace kov::proof
