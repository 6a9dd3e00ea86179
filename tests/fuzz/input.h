#pragma once

#include <utility>
#include <vector>

#include "base/bytes.h"

/// Ways for a few bytes of input to stand for a large message, so that mutations hit what matters and the corpus stays
/// small.
namespace kov::fuzz {

/// Takes fields off an input. Past the end, numbers are zero and byte strings are short.
class Input {
public:
    explicit Input(ByteView bytes) : rest_(bytes) {}

    bool at_end() const { return rest_.empty(); }
    ByteView take(size_t count);
    ByteView take_rest() { return take(rest_.size()); }
    /// Little-endian, of up to eight bytes.
    uint64_t number(size_t bytes);
    uint8_t byte() { return static_cast<uint8_t>(number(1)); }

private:
    ByteView rest_;
};

enum class Edit : uint8_t { Flip, Overwrite, Fill, Insert, Erase, Cut };

/// Changes `bytes` by the next edit of the input: its kind, a place of three bytes, a length, and so many bytes.
void apply_edit(Bytes& bytes, Input& input);
Bytes edited(Bytes bytes, ByteView edits);

/// Writes the long runs of one byte, and the given phrases, as a few bytes each. Any input expands to something.
class Shorthand {
public:
    /// Expanding stops at about three times `max_run`.
    explicit Shorthand(std::vector<Bytes> phrases = {}, size_t max_run = 32'767)
        : phrases_(std::move(phrases)), max_run_(max_run) {}

    Bytes abridge(ByteView bytes) const;
    Bytes expand(ByteView input) const;

private:
    std::vector<Bytes> phrases_;
    size_t max_run_;
};

inline Bytes text_bytes(std::string_view text) {
    return to_bytes(bytes_of(text));
}

/// For a target whose first byte picks what the rest is.
inline Bytes tagged(auto tag, ByteView rest) {
    return concat(ByteArray<1>{static_cast<uint8_t>(tag)}, rest);
}

}  // namespace kov::fuzz
