#pragma once

#include <string_view>
#include <utility>

#include "base/result.h"
#include "node/store/persist_error.h"

/// The layers below the node state give bare reasons. Operations on a NodeState say what kind of failure it was.
namespace kov::node {

/// "consensus: " and the reason: the chain, the keys or a node file refused.
Error consensus_error(std::string_view reason);
/// "text rejected: " and the reason.
Error text_error(std::string_view reason);

template <class T>
Result<T> as_consensus(Result<T> result) {
    if (!result) return std::unexpected(consensus_error(result.error().message()));
    return result;
}

template <class T>
Result<T> as_text_refusal(Result<T> result) {
    if (!result) return std::unexpected(text_error(result.error().message()));
    return result;
}

}  // namespace kov::node
