#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "base/secret.h"
#include "platform/random.h"
#include "proof/field/matrix.h"

namespace kov::proof {

/// The uniformly random field elements that blind one proof: more than a million of them.
///
/// They are the ChaCha20 stream of one fresh 256-bit key, so that all cores can draw at once. What a series of calls
/// yields depends on the key alone, not on the number of threads. No element is handed out twice, which is why an
/// object cannot be copied.
class RandomElements {
public:
    struct Range {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    /// Fails when the source does.
    static Result<RandomElements> draw_key(platform::RandomSource& source);

    RandomElements(RandomElements&&) = default;
    RandomElements(const RandomElements&) = delete;
    RandomElements& operator=(const RandomElements&) = delete;

    void fill(std::span<Fp> elements);

    /// Fills a rectangle of the matrix, on all cores. Panics when it does not lie within.
    void fill(FieldMatrix& matrix, Range columns, Range rows);

private:
    RandomElements() = default;

    void fill_from_stream(std::uint64_t stream, std::span<Fp> elements) const;

    Secret<32> key_;
    std::uint64_t next_stream_ = 0;
};

}  // namespace kov::proof
