#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "base/result.h"
#include "node/consensus/hashed_block.h"
#include "node/store/store_policy.h"
#include "node/store/text_store.h"

/// Where the chain and the text store meet.
namespace kov::node {

using TextVisitor = std::function<void(const HashedBlock& block, const types::SealedText& text)>;

/// Visits every text of the blocks in chain order: those that a block carries, then the entries of its packs, as far as
/// these are stored. Whatever asks for the texts of a chain goes through here, so that packs are never forgotten.
void for_each_chain_text(std::span<const SharedBlock> blocks, const TextStore& store, const TextVisitor& visit);

/// The roots of the packs that a block names but does not carry. Where it carries texts, they are its first pack.
std::span<const types::Digest> detached_packs(const types::Block& block);

/// Whether the drop's token is the one that the text's sender committed to.
bool drop_opens_text(const types::TextDrop& drop, const types::SealedText& text);

struct LiveText {
    types::SealedText entry;
    /// The text's age counts from here, as entries carry no time that a digest covers.
    std::uint64_t block_time = 0;
};

struct LiveTextMap {
    /// The texts that have a body hash, dropped and expired ones too. Of two with one bind, the later.
    std::map<types::TextBind, LiveText> live;
    std::set<types::TextBind> dropped;
    std::uint64_t latest_block_time = 0;
};

/// `dropped` starts as `tombs` and gains every drop in the chain whose token fits.
LiveTextMap live_chain_text_map(std::span<const SharedBlock> blocks, const TextStore& store,
                                std::set<types::TextBind> tombs = {});

/// Whether the ciphertext of `body` is of a size that a body may have.
bool has_bounded_size(const types::SealedText& body);

/// Whether `body` has a bounded size and holds the ciphertext that its `body_hash` names.
bool body_matches_hash(const types::SealedText& body);

/// Readies the texts of a received block to be kept: checks the bodies that came with them and takes them out. It also
/// clears `sent_at` and `keep_secs` of texts with a body hash, with which a relay could make them expire at once. The
/// block's id does not change as long as it has a text root. Gives the bodies.
Result<std::vector<types::SealedText>> detach_checked_text_bodies(std::span<types::SealedText> texts);

/// detach_checked_text_bodies(), and into the store with them. Nothing is stored unless all of them match.
Result<void> store_checked_text_bodies(TextStore& store, std::span<types::SealedText> texts);

/// Shreds the bodies that `policy` does not keep, and gives their number.
Result<std::size_t> prune_text_store_to_slice(TextStore& store, const StorePolicy& policy,
                                              std::span<const SharedBlock> blocks);

}  // namespace kov::node
