#include "crypto/merkle.h"

#include "base/panic.h"
#include "base/parallel.h"

namespace kov::crypto {
namespace {

using proof::FieldHash;

constexpr std::size_t PARENTS_PER_TASK = 128;

/// The root of a subtree of this height without any leaf.
const FieldHash& empty_subtree(std::size_t height) {
    static const std::array<FieldHash, NOTE_TREE_DEPTH + 1> zeros = [] {
        std::array<FieldHash, NOTE_TREE_DEPTH + 1> nodes{};
        for (std::size_t i = 1; i < nodes.size(); ++i)
            nodes[i] = proof::poseidon_two_to_one(nodes[i - 1], nodes[i - 1]);
        return nodes;
    }();
    return zeros[height];
}

void hash_level(std::span<const FieldHash> children, std::span<FieldHash> parents) {
    parallel_chunks(parents.size(), PARENTS_PER_TASK, [&](std::size_t begin, std::size_t end) {
        proof::poseidon_hash_pairs(children.subspan(2 * begin), parents.subspan(begin, end - begin));
    });
}

constexpr auto IGNORE_EDGE = [](std::size_t, std::span<const FieldHash>) {};

}  // namespace

NoteTree::NoteTree(std::size_t depth) {
    ensure(depth >= 1 && depth <= NOTE_TREE_DEPTH, "the depth of a note tree is 1 to 32");
    levels_.resize(depth + 1);
}

Result<NoteTree::Level> NoteTree::admit(std::span<const NoteCommitment> batch) const {
    if (batch.size() > (std::uint64_t{1} << depth()) - size()) return fail("tree full");
    Level nodes;
    nodes.reserve(batch.size());
    for (const NoteCommitment& leaf : batch) {
        const std::optional<FieldHash> node = proof::field_hash_from_bytes(leaf.bytes);
        if (!node) return fail("bad auth path length");
        nodes.push_back(*node);
    }
    return nodes;
}

Result<std::uint64_t> NoteTree::append(const NoteCommitment& leaf) {
    KOV_TRY(append_all({&leaf, 1}));
    return size() - 1;
}

Result<void> NoteTree::append_all(std::span<const NoteCommitment> leaves) {
    const Level nodes = KOV_TRY(admit(leaves));
    for (const NoteCommitment& leaf : leaves) {
        positions_.try_emplace(leaf, size());
        leaves_.push_back(leaf);
    }
    levels_[0].insert(levels_[0].end(), nodes.begin(), nodes.end());
    for (std::size_t height = 1; height <= depth(); ++height) {
        const Level& children = levels_[height - 1];
        Level& parents = levels_[height];
        const std::size_t known = parents.size();
        if (known == children.size() / 2) break;
        parents.resize(children.size() / 2);
        hash_level(std::span(children).subspan(2 * known), std::span(parents).subspan(known));
    }
    return {};
}

void NoteTree::truncate(std::uint64_t size) {
    for (; leaves_.size() > size; leaves_.pop_back()) {
        if (position_of(leaves_.back()) == leaves_.size() - 1) positions_.erase(leaves_.back());
    }
    for (std::size_t height = 0; height <= depth(); ++height) levels_[height].resize(leaves_.size() >> height);
}

/// Computes, level by level, the nodes to the right of the kept ones, were `edge` appended, and returns the root.
/// `visit(height, nodes)` sees those of each level below the root; further right all subtrees are empty.
template <class Visit>
FieldHash NoteTree::fold_right_edge(Level edge, const Visit& visit) const {
    Level parents;
    for (std::size_t height = 0; height < depth(); ++height) {
        visit(height, edge);
        const Level& kept = levels_[height];
        if (kept.size() % 2 != 0) edge.insert(edge.begin(), kept.back());
        if (edge.size() % 2 != 0) edge.push_back(empty_subtree(height));
        parents.resize(edge.size() / 2);
        hash_level(edge, parents);
        edge.swap(parents);
    }
    if (!edge.empty()) return edge.front();
    return levels_.back().empty() ? empty_subtree(depth()) : levels_.back().front();
}

NoteRoot NoteTree::root() const {
    return NoteRoot{proof::field_hash_to_bytes(fold_right_edge({}, IGNORE_EDGE))};
}

Result<NoteRoot> NoteTree::root_after_batch(std::span<const NoteCommitment> batch) const {
    Level nodes = KOV_TRY(admit(batch));
    return NoteRoot{proof::field_hash_to_bytes(fold_right_edge(std::move(nodes), IGNORE_EDGE))};
}

Result<AuthPath> NoteTree::auth_path(std::uint64_t position) const {
    if (position >= size()) return fail("unknown leaf position");
    AuthPath path{.siblings = {}, .position = position};
    fold_right_edge({}, [&](std::size_t height, std::span<const FieldHash> edge) {
        const Level& kept = levels_[height];
        const std::uint64_t index = (position >> height) ^ 1;
        const FieldHash& sibling = index < kept.size()                 ? kept[index]
                                   : index - kept.size() < edge.size() ? edge[index - kept.size()]
                                                                       : empty_subtree(height);
        path.siblings.push_back(proof::field_hash_to_bytes(sibling));
    });
    return path;
}

std::optional<std::uint64_t> NoteTree::position_of(const NoteCommitment& leaf) const {
    const auto found = positions_.find(leaf);
    if (found == positions_.end()) return std::nullopt;
    return found->second;
}

}  // namespace kov::crypto
