#pragma once

#include "spend/statement.h"

namespace kov::spend {

/// Whether `proof`, which may be any bytes, proves a spend with exactly these public values. Bytes after the proof's
/// end are ignored. It runs on the calling thread, and any number of threads may check at once.
Result<void> verify_spend_proof(ByteView proof, const SpendPublicInputs& claimed);

}  // namespace kov::spend
