#pragma once

#include "base/bytes.h"
#include "base/result.h"
#include "proof/poseidon/poseidon.h"

namespace kov::spend {

/// The four little-endian words of a 32-byte hash. It refuses a word of p or more instead of reducing it: otherwise one
/// nullifier would have a second spelling, and its note could be spent twice.
Result<proof::FieldHash> hash32_to_field_elements(const Bytes32& hash);

}  // namespace kov::spend
