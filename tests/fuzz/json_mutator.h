#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// libFuzzer's own mutation of bytes, which knows the operands of the comparisons that it has seen.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace kov::fuzz {

/// Changes, drops, doubles or replaces one value and keeps the brackets whole. Nearly all changes to single bytes are
/// refused by the syntax, and so never meet the rules behind it. False when the text holds no value.
bool mutate_json(std::string& text, unsigned seed);

}  // namespace kov::fuzz
