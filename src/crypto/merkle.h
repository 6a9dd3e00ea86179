#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "crypto/note_commitment.h"
#include "proof/poseidon/poseidon.h"

namespace kov::crypto {

inline constexpr std::size_t NOTE_TREE_DEPTH = 32;

/// What leads from a leaf to the root. At level i the path's node is the right child when bit i of `position` is set.
struct AuthPath {
    /// One for each level, the leaf's own sibling first.
    std::vector<Bytes32> siblings;
    std::uint64_t position = 0;
};

/// The tree of note commitments, filled from the left. A spend proves membership under one of its roots.
///
/// The root of every full subtree is kept. An append therefore costs one hash on average, and a root or a path one hash
/// for each level, whatever the size. A tree is a plain value: any number of threads may call its const functions.
///
/// A refusal leaves the tree as it was. Its text is "tree full" when the leaves would not fit, and "bad auth path
/// length" for a leaf with a word of p or more.
class NoteTree {
public:
    /// Panics for a depth outside 1 to 32.
    explicit NoteTree(std::size_t depth = NOTE_TREE_DEPTH);

    /// Returns the leaf's position.
    Result<std::uint64_t> append(const NoteCommitment& leaf);

    /// Appends all or none. Many leaves are hashed in vector lanes and on all cores.
    Result<void> append_all(std::span<const NoteCommitment> leaves);

    /// Forgets every leaf from position `size` on, as a switch to another branch of the chain needs.
    void truncate(std::uint64_t size);

    NoteRoot root() const;

    /// The root that the tree would have after `append_all(batch)`.
    Result<NoteRoot> root_after_batch(std::span<const NoteCommitment> batch) const;

    /// Fails with "unknown leaf position".
    Result<AuthPath> auth_path(std::uint64_t position) const;

    /// Where this value was first appended.
    std::optional<std::uint64_t> position_of(const NoteCommitment& leaf) const;
    bool contains(const NoteCommitment& leaf) const { return positions_.contains(leaf); }

    std::uint64_t size() const { return leaves_.size(); }
    std::span<const NoteCommitment> leaves() const { return leaves_; }

private:
    using Level = std::vector<proof::FieldHash>;

    std::size_t depth() const { return levels_.size() - 1; }
    Result<Level> admit(std::span<const NoteCommitment> batch) const;

    template <class Visit>
    proof::FieldHash fold_right_edge(Level edge, const Visit& visit) const;

    std::vector<NoteCommitment> leaves_;
    /// levels_[h] holds the roots of the full subtrees of height h, from the left.
    std::vector<Level> levels_;
    std::unordered_map<NoteCommitment, std::uint64_t> positions_;
};

}  // namespace kov::crypto
