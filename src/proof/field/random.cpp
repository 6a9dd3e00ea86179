#include "proof/field/random.h"

#include <sodium.h>

#include <algorithm>

#include "base/arithmetic.h"
#include "base/parallel.h"

namespace kov::proof {
namespace {

constexpr std::size_t ELEMENTS_PER_STREAM = 8192;

}  // namespace

Result<RandomElements> RandomElements::draw_key(platform::RandomSource& source) {
    ensure(sodium_init() >= 0, "libsodium failed to start");
    RandomElements elements;
    KOV_TRY(source.fill(elements.key_));
    return elements;
}

void RandomElements::fill_from_stream(std::uint64_t stream, std::span<Fp> elements) const {
    // One word in 2^32 is p or more. Drawing the whole run again then keeps every element uniform.
    for (std::uint32_t attempt = 0;; ++attempt) {
        const Bytes nonce = concat(le_bytes(stream), le_bytes(attempt));
        crypto_stream_chacha20_ietf(reinterpret_cast<unsigned char*>(elements.data()), elements.size_bytes(),
                                    nonce.data(), key_.data());
        if (std::ranges::all_of(elements, [](Fp element) { return element.value() < FIELD_ORDER; })) return;
    }
}

void RandomElements::fill(std::span<Fp> elements) {
    for (std::size_t begin = 0; begin < elements.size(); begin += ELEMENTS_PER_STREAM) {
        fill_from_stream(next_stream_++,
                         elements.subspan(begin, std::min(ELEMENTS_PER_STREAM, elements.size() - begin)));
    }
}

void RandomElements::fill(FieldMatrix& matrix, Range columns, Range rows) {
    ensure(columns.begin <= columns.end && columns.end <= matrix.columns() && rows.begin <= rows.end &&
               rows.end <= matrix.rows(),
           "the region to fill lies outside the matrix");
    const std::size_t runs_per_column = div_ceil(rows.end - rows.begin, ELEMENTS_PER_STREAM);
    const std::size_t runs = (columns.end - columns.begin) * runs_per_column;
    const std::uint64_t first_stream = std::exchange(next_stream_, next_stream_ + runs);
    parallel_for(runs, [&](std::size_t run) {
        const std::size_t begin = rows.begin + run % runs_per_column * ELEMENTS_PER_STREAM;
        const std::span<Fp> column = matrix.column(columns.begin + run / runs_per_column);
        fill_from_stream(first_stream + run, column.subspan(begin, std::min(ELEMENTS_PER_STREAM, rows.end - begin)));
    });
}

}  // namespace kov::proof
