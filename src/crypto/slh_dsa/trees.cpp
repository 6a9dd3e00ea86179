#include "crypto/slh_dsa/trees.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/parallel.h"
#include "crypto/constant_time.h"
#include "crypto/winternitz.h"

namespace kov::crypto::slh {
namespace {

constexpr uint32_t XMSS_LEAVES = 1U << XMSS_HEIGHT;
constexpr uint32_t FORS_LEAVES = 1U << FORS_HEIGHT;

/// As many as the widest hash lanes hold, so that every batch is full.
constexpr uint32_t LEAVES_PER_TASK = 8;
constexpr size_t STACK_USED = 48 * 1024;

using Chains = std::array<Node, CHAINS>;
using ChainPlaces = std::array<uint8_t, CHAINS>;

Address address_at(const Position& position, Purpose purpose, uint32_t chain_or_height = 0,
                   uint32_t step_or_index = 0) {
    const uint32_t key_pair = purpose == Purpose::Tree ? 0 : position.leaf;
    return {position.tree, position.layer, purpose, key_pair, chain_or_height, step_or_index};
}

/// Hashes a run of inputs whose addresses count up from `first`. `outputs` may be the front of `inputs`.
void hash_run(const Node& pk_seed, Address first, std::span<const Node> inputs, std::span<Node> outputs) {
    const size_t arity = inputs.size() / outputs.size();
    std::array<Address, 64> addresses;
    for (size_t done = 0; done < outputs.size(); done += addresses.size()) {
        const size_t count = std::min(addresses.size(), outputs.size() - done);
        for (Address& address : addresses) {
            address = first;
            ++first.step_or_index;
        }
        hash_many(pk_seed, std::span(addresses).first(count), inputs.subspan(done * arity, count * arity),
                  outputs.subspan(done, count));
    }
}

/// Folds the leaves into their root, and notes the siblings on the way up from the leaf that `leaf` addresses.
Node fold_tree(const Node& pk_seed, Address leaf, std::span<Node> nodes, std::span<Node> path) {
    for (Node& sibling : path) {
        const auto width = static_cast<uint32_t>(nodes.size());
        sibling = nodes[(leaf.step_or_index & (width - 1)) ^ 1];
        ++leaf.chain_or_height;
        leaf.step_or_index /= 2;

        Address leftmost = leaf;
        leftmost.step_or_index &= ~(width / 2 - 1);
        hash_run(pk_seed, leftmost, nodes, nodes.first(width / 2));
        nodes = nodes.first(width / 2);
    }
    return nodes.front();
}

Node climb_tree(const Node& pk_seed, Address address, Node node, std::span<const Node> path) {
    for (const Node& sibling : path) {
        const auto children = address.step_or_index % 2 == 0 ? std::array{node, sibling} : std::array{sibling, node};
        ++address.chain_or_height;
        address.step_or_index /= 2;
        node = hash_one(pk_seed, address, children);
    }
    return node;
}

/// Moves each chain from its place in `from` to its place in `to`. The chains that take a step share the lanes.
void walk_chains(const Node& pk_seed, const Position& position, Chains& chains, const ChainPlaces& from,
                 const ChainPlaces& to) {
    std::array<Address, CHAINS> addresses;
    Chains moving;
    for (uint32_t step = 0; step < WINTERNITZ_STEPS; ++step) {
        size_t count = 0;
        for (uint32_t chain = 0; chain < CHAINS; ++chain) {
            if (from[chain] <= step && step < to[chain]) {
                addresses[count] = address_at(position, Purpose::WotsHash, chain, step);
                moving[count++] = chains[chain];
            }
        }
        const auto batch = std::span(moving).first(count);
        hash_many(pk_seed, std::span(addresses).first(count), batch, batch);
        for (size_t i = 0; i < count; ++i) chains[addresses[i].chain_or_height] = moving[i];
    }
}

/// The secret starts of the chains of consecutive leaves from `first` on, and their addresses.
void start_chains(const Seeds& seeds, Position first, std::span<Address> addresses, std::span<Node> chains) {
    for (size_t i = 0; i < addresses.size(); i += CHAINS, ++first.leaf) {
        for (uint32_t chain = 0; chain < CHAINS; ++chain) {
            addresses[i + chain] = address_at(first, Purpose::WotsSecret, chain);
        }
    }
    std::ranges::fill(chains, seeds.sk_seed);
    hash_many(seeds.pk_seed, addresses, chains, chains);
}

void make_xmss_leaves(const Seeds& seeds, Position first, std::span<Node, LEAVES_PER_TASK> leaves) {
    std::array<Address, size_t{LEAVES_PER_TASK} * CHAINS> addresses;
    std::array<Node, addresses.size()> chains;
    start_chains(seeds, first, addresses, chains);
    for (uint32_t step = 0; step < WINTERNITZ_STEPS; ++step) {
        for (Address& address : addresses) {
            address.purpose = Purpose::WotsHash;
            address.step_or_index = step;
        }
        hash_many(seeds.pk_seed, addresses, chains, chains);
    }
    for (size_t i = 0; i < LEAVES_PER_TASK; ++i, ++first.leaf) {
        addresses[i] = address_at(first, Purpose::WotsPublicKey);
    }
    hash_many(seeds.pk_seed, std::span(addresses).first(LEAVES_PER_TASK), chains, leaves);
}

Node build_xmss_tree(const Seeds& seeds, const Position& position, std::span<Node, XMSS_HEIGHT> path) {
    std::array<Node, XMSS_LEAVES> leaves;
    parallel_for(XMSS_LEAVES / LEAVES_PER_TASK, [&](size_t task) {
        const Position first{position.layer, position.tree, static_cast<uint32_t>(task * LEAVES_PER_TASK)};
        with_stack_wiped<STACK_USED>(
            [&] { make_xmss_leaves(seeds, first, std::span(leaves).subspan(first.leaf).first<LEAVES_PER_TASK>()); });
    });
    return fold_tree(seeds.pk_seed, address_at(position, Purpose::Tree, 0, position.leaf), leaves, path);
}

ForsTreeSignature sign_fors_tree(const Seeds& seeds, const Position& position, uint32_t tree, uint32_t leaf) {
    // Leaves are numbered across all the trees.
    const uint32_t first = tree * FORS_LEAVES;
    ForsTreeSignature signature;
    std::vector<Node> nodes(FORS_LEAVES, seeds.sk_seed);
    hash_run(seeds.pk_seed, address_at(position, Purpose::ForsSecret, 0, first), nodes, nodes);
    signature.secret = nodes[leaf];
    hash_run(seeds.pk_seed, address_at(position, Purpose::ForsTree, 0, first), nodes, nodes);
    fold_tree(seeds.pk_seed, address_at(position, Purpose::ForsTree, 0, first + leaf), nodes, signature.path);
    return signature;
}

}  // namespace

Node xmss_tree_root(const Seeds& seeds, uint32_t layer, uint64_t tree) {
    std::array<Node, XMSS_HEIGHT> unused_path;
    // A root is a public key, or what a signature signs.
    return made_public(build_xmss_tree(seeds, {layer, tree, 0}, unused_path));
}

XmssTreeSignature xmss_tree_sign(const Seeds& seeds, const Position& position, const Node& message) {
    XmssTreeSignature signature;
    build_xmss_tree(seeds, position, signature.path);
    with_stack_wiped<STACK_USED>([&] {
        std::array<Address, CHAINS> addresses;
        start_chains(seeds, position, addresses, signature.chains);
        walk_chains(seeds.pk_seed, position, signature.chains, {}, winternitz_digits(message));
    });
    return made_public(signature);
}

Node xmss_tree_root_from_signature(const Node& pk_seed, const Position& position, const Node& message,
                                   const XmssTreeSignature& signature) {
    Chains ends = signature.chains;
    walk_chains(pk_seed, position, ends, winternitz_digits(message), winternitz_ends<CHAINS>());
    const Node leaf = hash_one(pk_seed, address_at(position, Purpose::WotsPublicKey), ends);
    return climb_tree(pk_seed, address_at(position, Purpose::Tree, 0, position.leaf), leaf, signature.path);
}

ForsSignature fors_sign(const Seeds& seeds, const Position& position, const ForsIndices& indices) {
    ForsSignature signature;
    parallel_for(FORS_TREES, [&](size_t tree) {
        signature[tree] = with_stack_wiped<STACK_USED>(
            [&] { return sign_fors_tree(seeds, position, static_cast<uint32_t>(tree), indices[tree]); });
    });
    return made_public(signature);
}

Node fors_public_key_from_signature(const Node& pk_seed, const Position& position, const ForsIndices& indices,
                                    const ForsSignature& signature) {
    std::array<Node, FORS_TREES> roots;
    for (uint32_t tree = 0; tree < FORS_TREES; ++tree) {
        const Address address = address_at(position, Purpose::ForsTree, 0, tree * FORS_LEAVES + indices[tree]);
        const Node leaf = hash_one(pk_seed, address, {&signature[tree].secret, 1});
        roots[tree] = climb_tree(pk_seed, address, leaf, signature[tree].path);
    }
    return hash_one(pk_seed, address_at(position, Purpose::ForsRoots), roots);
}

}  // namespace kov::crypto::slh
