#include "spend/sample.h"

#include "base/filled.h"
#include "crypto/merkle.h"

namespace kov::spend {
namespace {

constexpr std::uint64_t NOTE_VALUE = 1'000'000;
constexpr std::uint64_t PAY_VALUE = 100'000;
constexpr std::uint64_t CHANGE_VALUE = NOTE_VALUE - PAY_VALUE;
constexpr std::uint32_t DAY = 1;

constexpr Bytes32 PAY_RHO = filled_with(0x06);
constexpr Bytes32 CHANGE_RHO = filled_with(0x08);
constexpr Bytes32 BENCH_KEY = filled_with(0x03);
constexpr Bytes32 BENCH_RHO = filled_with(0x16);
constexpr Bytes32 BENCH_RECEIVER = filled_with(0x04);

}  // namespace

Result<SampleSpend> sample_spend(const Secret<32>& spend_key, const Bytes32& note_rho, const Bytes32& receiver) {
    const Bytes32 owner = crypto::spend_owner_hash(spend_key);
    const crypto::NoteCommitment commitment = crypto::note_commitment_hash(NOTE_VALUE, owner, note_rho, 0, 0, 0);
    crypto::NoteTree tree;
    const std::uint64_t position = KOV_TRY(tree.append(commitment));
    crypto::AuthPath path = KOV_TRY(tree.auth_path(position));

    return SampleSpend{.statement = {.auth_path = std::move(path.siblings),
                                     .spend_key = spend_key,
                                     .note_rho = note_rho,
                                     .note_value = NOTE_VALUE,
                                     .note_owner = owner,
                                     .position = position,
                                     .pay_value = PAY_VALUE,
                                     .change_value = CHANGE_VALUE,
                                     .pay_owner = receiver,
                                     .change_owner = owner,
                                     .pay_rho = PAY_RHO,
                                     .change_rho = CHANGE_RHO,
                                     .rate = RATE_TENTH,
                                     .spend_day = DAY},
                       .expected = {.nullifier = crypto::nullifier_hash(spend_key, note_rho, commitment),
                                    .anchor = tree.root(),
                                    .pay_commitment = crypto::note_commitment_hash(PAY_VALUE, receiver, PAY_RHO, DAY,
                                                                                   PAY_VALUE, PAY_VALUE),
                                    .change_commitment = crypto::note_commitment_hash(CHANGE_VALUE, owner, CHANGE_RHO,
                                                                                      DAY, NOTE_VALUE, PAY_VALUE),
                                    .day = DAY,
                                    .rate = RATE_TENTH}};
}

Result<SampleSpend> bench_spend() {
    return sample_spend(Secret<32>(BENCH_KEY), BENCH_RHO, BENCH_RECEIVER);
}

}  // namespace kov::spend
