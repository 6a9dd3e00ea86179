#include "spend/hash_words.h"

namespace kov::spend {

Result<proof::FieldHash> hash32_to_field_elements(const Bytes32& hash) {
    const std::optional<proof::FieldHash> elements = proof::field_hash_from_bytes(hash);
    if (!elements) return fail("hash is not a field element");
    return *elements;
}

}  // namespace kov::spend
