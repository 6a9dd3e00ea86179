#include "proof/gates/lookup.h"

#include <algorithm>

#include "hash/keccak.h"

namespace kov::proof {

LookupTable::LookupTable(std::vector<Entry> entries)
    : entries_(std::make_shared<const std::vector<Entry>>(std::move(entries))) {
    Bytes bytes;
    for (const Entry& entry : *entries_) {
        append(bytes, le_bytes(entry.input));
        append(bytes, le_bytes(entry.output));
    }
    hash_ = hash::keccak256(bytes);
}

std::size_t LookupTable::index_in(std::span<const LookupTable> luts) const {
    const auto found = std::find(luts.begin(), luts.end(), *this);
    if (found == luts.end()) panic("The associated lookup table couldn't be found.");
    return static_cast<std::size_t>(found - luts.begin());
}

}  // namespace kov::proof
