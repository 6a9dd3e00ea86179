#include "proof/fri/proof_of_work.h"

#include <algorithm>
#include <atomic>

#include "base/panic.h"
#include "base/parallel.h"
#include "proof/fri/kernels.h"

namespace kov::proof {
namespace {

constexpr std::uint64_t NONCES_PER_CLAIM = 256;

/// The first nonce of the range that the lanes propose and the transcript itself accepts; else `end`.
std::uint64_t search_range(const Challenger& challenger, std::uint32_t bits, std::uint64_t begin, std::uint64_t end) {
    for (std::uint64_t nonce = begin;; ++nonce) {
        nonce = KOV_FOR_ACTIVE_ISA(KECCAK_KERNELS)
                    .find_nonce(challenger.state().data(), challenger.pending_inputs(), bits, nonce, end);
        if (nonce == end) return end;
        Challenger trial = challenger;
        trial.observe_element(Fp(nonce));
        if (meets_proof_of_work(trial.get_challenge(), bits)) return nonce;
    }
}

}  // namespace

Fp fri_pow_search(const Challenger& challenger, std::uint32_t bits) {
    // Ranges are claimed in order and always searched to their first hit, so every range below the best nonce is
    // searched whichever thread is first to find one.
    std::atomic<std::uint64_t> next = 0;
    std::atomic<std::uint64_t> best = FIELD_ORDER;
    parallel_for(worker_count(), [&](std::size_t) {
        for (std::uint64_t begin = next.fetch_add(NONCES_PER_CLAIM); begin < best;
             begin = next.fetch_add(NONCES_PER_CLAIM)) {
            const std::uint64_t end = std::min(begin + NONCES_PER_CLAIM, FIELD_ORDER);
            const std::uint64_t nonce = search_range(challenger, bits, begin, end);
            if (nonce == end) continue;
            for (std::uint64_t known = best; nonce < known && !best.compare_exchange_weak(known, nonce);) {
            }
        }
    });
    if (best == FIELD_ORDER) panic("Proof of work failed. This is highly unlikely!");
    return Fp(best);
}

}  // namespace kov::proof
