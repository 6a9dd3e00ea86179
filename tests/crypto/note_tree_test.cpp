#include <numeric>

#include "base/hex.h"
#include "crypto/merkle.h"
#include "support/field_samples.h"
#include "support/results.h"

namespace kov::crypto {
namespace {

using proof::FieldHash;
using test::must;
using test::outcome;

NoteCommitment leaf_of_words(std::uint64_t first, std::uint64_t third = 0) {
    return {std::bit_cast<Bytes32>(std::array<std::uint64_t, 4>{first, 0, third, 0})};
}

std::vector<NoteCommitment> numbered_leaves(std::uint64_t count) {
    std::vector<NoteCommitment> leaves;
    for (std::uint64_t i = 1; i <= count; ++i) leaves.push_back(leaf_of_words(i));
    return leaves;
}

FieldHash node(const Bytes32& bytes) {
    return proof::field_hash_from_bytes(bytes).value();
}

/// The root by its definition: every leaf that is missing is zero, and every node is hashed.
NoteRoot plain_root(std::span<const NoteCommitment> leaves, std::size_t depth) {
    std::vector<FieldHash> level(std::size_t{1} << depth);
    for (std::size_t i = 0; i < leaves.size(); ++i) level[i] = node(leaves[i].bytes);
    for (std::size_t width = level.size() / 2; width > 0; width /= 2) {
        for (std::size_t i = 0; i < width; ++i) level[i] = proof::poseidon_two_to_one(level[2 * i], level[2 * i + 1]);
    }
    return {proof::field_hash_to_bytes(level[0])};
}

NoteRoot root_along(const AuthPath& path, const NoteCommitment& leaf) {
    FieldHash current = node(leaf.bytes);
    for (std::size_t level = 0; level < path.siblings.size(); ++level) {
        const FieldHash sibling = node(path.siblings[level]);
        current = (path.position >> level) % 2 == 0 ? proof::poseidon_two_to_one(current, sibling)
                                                    : proof::poseidon_two_to_one(sibling, current);
    }
    return {proof::field_hash_to_bytes(current)};
}

// The pinned values in this file come from a model in Python.
TEST(NoteHashes, KnownAnswers) {
    Bytes32 key;
    Rho rho;
    std::iota(key.begin(), key.end(), 0);
    std::iota(rho.begin(), rho.end(), 224);
    const OwnerTag owner = spend_owner_hash(key);
    const NoteCommitment commitment =
        note_commitment_hash(0x0102030405060708, owner, rho, 0xfffffffe, UINT64_MAX, 1ULL << 32);
    EXPECT_EQ(to_hex(owner), "17a46e9c7b546590b30d559a396d41041fe8408d88318c349c37b6dc30bcaf51");
    EXPECT_EQ(to_hex(commitment), "2a5ecf5c971e284f054406ae9c4d962f5214259989c648669ad15cf72ec67492");
    EXPECT_EQ(to_hex(nullifier_hash(key, rho, commitment)),
              "cb961944bac5a446d6b4af67f6cf03bfd4b537696d884fa692d3429e1c7a7144");

    EXPECT_EQ(nullifier_hash(key, rho, leaf_of_words(5, proof::FIELD_ORDER)), nullifier_hash(key, rho, {}));
    EXPECT_NE(nullifier_hash(key, rho, leaf_of_words(0, proof::FIELD_ORDER - 1)), nullifier_hash(key, rho, {}));
}

TEST(NoteTree, KnownRoots) {
    NoteTree tree;
    EXPECT_EQ(to_hex(tree.root()), "43fcc336bbb979e48ede0c3cc9dae4b172ba2743712a3329834e093a93f55ad6");
    must(tree.append_all(numbered_leaves(3)));
    EXPECT_EQ(to_hex(tree.root()), "29bdef228aca9a9c7b41a89ffdf54c86b10c9af659286aebba0168a6a2b5de11");
}

TEST(NoteTree, RootsAndPathsAgreeWithTheDefinitionAtEverySize) {
    constexpr std::size_t DEPTH = 4;
    const std::vector<NoteCommitment> all = numbered_leaves(1 << DEPTH);
    const std::span<const NoteCommitment> leaves = all;
    NoteTree tree(DEPTH);
    for (std::size_t size = 0; size <= leaves.size(); ++size) {
        if (size > 0) {
            ASSERT_EQ(must(tree.append(leaves[size - 1])), size - 1);
        }
        for (std::size_t end = size; end <= leaves.size(); ++end) {
            ASSERT_EQ(must(tree.root_after_batch(leaves.subspan(size, end - size))),
                      plain_root(leaves.first(end), DEPTH));
        }
        ASSERT_EQ(tree.root(), plain_root(leaves.first(size), DEPTH));
        for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(root_along(must(tree.auth_path(i)), leaves[i]), tree.root());
        ASSERT_EQ(outcome(tree.auth_path(size)), "unknown leaf position");
    }
}

TEST(NoteTree, TruncatesAndGrowsAgainInBulk) {
    std::vector<NoteCommitment> leaves = numbered_leaves(700);
    leaves[500] = leaves[7];
    NoteTree tree(10);
    must(tree.append_all(leaves));
    EXPECT_EQ(tree.root(), plain_root(leaves, 10));
    EXPECT_EQ(tree.position_of(leaves[500]), 7U);

    tree.truncate(301);
    EXPECT_EQ(tree.position_of(leaves[500]), 7U);
    EXPECT_TRUE(tree.contains(leaves[300]));
    EXPECT_FALSE(tree.contains(leaves[301]));

    std::reverse(leaves.begin() + 301, leaves.end());
    must(tree.append_all(std::span(leaves).subspan(301)));
    EXPECT_EQ(tree.root(), plain_root(leaves, 10));
    EXPECT_EQ(tree.position_of(leaves[699]), 699U);
}

TEST(NoteTree, RefusalsChangeNothing) {
    NoteTree tree(1);
    const std::vector<NoteCommitment> not_canonical{leaf_of_words(1), leaf_of_words(proof::FIELD_ORDER)};
    EXPECT_EQ(outcome(tree.append_all(not_canonical)), "bad auth path length");
    EXPECT_EQ(outcome(tree.root_after_batch(not_canonical)), "bad auth path length");
    EXPECT_EQ(outcome(tree.root_after_batch(numbered_leaves(3))), "tree full");
    EXPECT_FALSE(tree.contains(not_canonical[0]));

    EXPECT_EQ(must(tree.append(leaf_of_words(proof::FIELD_ORDER - 1))), 0U);
    EXPECT_EQ(must(tree.append(leaf_of_words(2))), 1U);
    EXPECT_EQ(outcome(tree.append(not_canonical[1])), "tree full");
    EXPECT_EQ(tree.size(), 2U);
}

}  // namespace
}  // namespace kov::crypto
