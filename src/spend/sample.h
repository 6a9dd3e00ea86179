#pragma once

#include "spend/statement.h"

namespace kov::spend {

/// A spend that touches no chain, for the demonstration, benchmarks and tests.
struct SampleSpend {
    SpendStatement statement;
    /// Worked out apart from the prover, so that checking a proof against them means something.
    SpendPublicInputs expected;
};

/// A mined note of 1,000,000, alone in its tree, pays `receiver` the 100,000 that the lower rate allows on day 1.
Result<SampleSpend> sample_spend(const Secret<32>& spend_key, const Bytes32& note_rho, const Bytes32& receiver);

/// The one that `prove-bench` repeats. Its key is public and owns nothing.
Result<SampleSpend> bench_spend();

}  // namespace kov::spend
