#include <chrono>

#include "cli/commands/commands.h"
#include "cli/output.h"
#include "spend/prove.h"
#include "spend/sample.h"
#include "spend/verify.h"

namespace kov::cli {
namespace {

constexpr Option<uint32_t> ROUNDS{.name = "rounds", .fallback = 1, .help = "How many proofs to make and check"};

Result<void> run_round(uint64_t round, const spend::SampleSpend& sample) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds MILLISECOND{1};

    const Clock::time_point start = Clock::now();
    const spend::SpendProof proof = KOV_TRY(spend::prove_spend(sample.statement));
    const Clock::time_point proved = Clock::now();
    KOV_TRY(spend::verify_spend_proof(proof, sample.expected));
    const Clock::time_point checked = Clock::now();
    print_line("KOS3 round {} prove_ms={} verify_ms={}", round, (proved - start) / MILLISECOND,
               (checked - proved) / MILLISECOND);
    return {};
}

Result<void> prove_bench(const Invocation& call) {
    const spend::SampleSpend sample = KOV_TRY(spend::bench_spend());
    print_line("KOS3 spend bench");
    for (uint64_t round = 1; round <= call[ROUNDS]; ++round) KOV_TRY(run_round(round, sample));
    print_line("KOS3 spend bench ok.");
    return {};
}

}  // namespace

Command prove_bench_command() {
    return {.name = "prove-bench",
            .about = "Time the live KOS3 spend proof. This is not a payment",
            .options = {ROUNDS},
            .run = prove_bench,
            .gates = Gates::None};
}

}  // namespace kov::cli
