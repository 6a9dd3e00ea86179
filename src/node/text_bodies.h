#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "node/node_state.h"

/// Joins the entries of the chain with the bodies in the text store.
namespace kov::node {

/// The entries of the chain's blocks and of their stored packs, in chain order, and each body's only once. No body is
/// read.
std::vector<types::SealedText> collect_chain_texts(const NodeState& node);

/// The entry with its ciphertext; nothing when the body is gone or is not the one that the entry names. Any number
/// of threads may call it at once, so a reader can go through many texts without holding them all.
std::optional<types::SealedText> text_with_body(const NodeState& node, const types::SealedText& entry);

/// Says whether a caller has a use for a text, which it sees with its body before that body is hashed.
using TextWanted = std::function<bool(const types::SealedText& text)>;

/// The same, but a body is held to the entry's hash only once `wanted` has taken the text. Hashing a large body costs
/// more than a failed trial of a key, so a reader that throws most texts away hashes few bodies.
std::optional<types::SealedText> text_with_body_if(const NodeState& node, const types::SealedText& entry,
                                                   const TextWanted& wanted);

/// Every text of the chain for which text_with_body() gives one.
std::vector<types::SealedText> collect_chain_texts_with_bodies(const NodeState& node);

/// Older folders kept the ciphertexts of texts without a body hash apart from their blocks. This puts them back.
Result<void> restore_chain_text_bodies(NodeState& node);

}  // namespace kov::node
