#include "node/consensus/verified.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "base/parallel.h"
#include "hash/blake2s.h"
#include "node/consensus/first_fault.h"
#include "spend/verify.h"
#include "types/authority_seal.h"

namespace kov::node {

using types::SovereignId;

namespace {

/// The digests of inputs that have passed a check. A digest must cover all that the verdict depends on.
class PassedInputs {
public:
    template <class Check>
    Result<void> check_once(const Bytes32& input, const Check& check) {
        if (contains(input)) return {};
        KOV_TRY(check());
        insert(input);
        return {};
    }

private:
    /// Strangers can seal side blocks without end. Forgetting costs only time.
    static constexpr std::size_t CAPACITY = std::size_t{1} << 20;

    bool contains(const Bytes32& input) {
        const std::lock_guard lock(mutex_);
        return inputs_.contains(input);
    }

    void insert(const Bytes32& input) {
        const std::lock_guard lock(mutex_);
        if (inputs_.size() >= CAPACITY) inputs_.clear();
        inputs_.insert(input);
    }

    std::mutex mutex_;
    std::unordered_set<Bytes32, TableHash> inputs_;
};

/// `sealed_id` is the digest of `digest` and `seal` together, and `signer` what the seal says of itself.
Result<SovereignId> verify_seal_once(const types::Digest& digest, ByteView seal, const types::BlockId& sealed_id,
                                     const std::optional<SealSigner>& signer, const types::SovereignIdSet& retired) {
    static PassedInputs passed;
    const auto verify = [&] { return types::verify_authority_seal(digest, seal, retired); };
    // Both are refusals, whatever an earlier call with another retired set has found.
    if (!signer || (signer->alg == types::SEAL_ALG_XMSS && retired.contains(signer->sovereign_id))) return verify();
    KOV_TRY(passed.check_once(sealed_id.bytes, verify));
    return signer->sovereign_id;
}

Result<void> verify_proof(const types::Tx& spend, std::uint16_t day_index, std::uint64_t rate) {
    const spend::SpendPublicInputs claimed{
        .nullifier = spend.inputs[0].nullifier,
        .anchor = spend.anchor,
        .pay_commitment = spend.outputs[0].cm,
        .change_commitment = spend.outputs[1].cm,
        .day = day_index,
        .rate = rate,
    };
    try {
        return spend::verify_spend_proof(spend.zk_proof, claimed);
    } catch (const Panic&) {
        return fail("spend proof panicked");
    }
}

bool seals_verify(const HashedBlock& block) {
    const auto offer_verifies = [](const types::SealerAdd& offer) { return verify_offer_seals(offer).has_value(); };
    return verify_block_seal(block, {}) && std::ranges::all_of(block.block().sealer_adds, offer_verifies);
}

void preverify_proofs(std::span<const SharedBlock> blocks) {
    struct Spend {
        const HashedBlock* block;
        std::size_t position;
    };
    std::vector<Spend> spends;
    for (const SharedBlock& block : blocks) {
        const std::vector<types::Tx>& transactions = block->block().transactions;
        for (std::size_t i = 0; i < transactions.size(); ++i) {
            if (!transactions[i].inputs.empty()) spends.push_back({block.get(), i});
        }
    }

    FirstFault fault;
    parallel_for(spends.size(), [&](std::size_t i) {
        if (fault.lies_before(i)) return;
        const auto& [block, position] = spends[i];
        const types::BlockHeader& header = block->header();
        if (!check_tx_spend_proof(block->block().transactions[position], block->txids()[position], header.day_index,
                                  envelope_rate(header.mode))) {
            fault.report(i);
        }
    });
}

}  // namespace

Result<SovereignId> verify_seal(const types::Digest& digest, ByteView seal, const types::SovereignIdSet& retired) {
    return verify_seal_once(digest, seal, types::block_id_hash(digest, seal), sovereign_id_of_seal(seal), retired);
}

Result<SovereignId> verify_block_seal(const HashedBlock& block, const types::SovereignIdSet& retired) {
    return verify_seal_once(block.seal_preimage(), block.block().authority_seal, block.id(), block.signer(), retired);
}

Result<SovereignId> verify_offer_seals(const types::SealerAdd& offer) {
    static PassedInputs passed;
    const types::Digest digest = types::sealer_offer_digest(offer.xmss_root, offer.slh_pk, offer.payout_owner);
    const Bytes32 input = hash::Blake2s().update(digest).sized(offer.offer_xmss).sized(offer.offer_slh).finish();
    KOV_TRY(passed.check_once(input, [&] { return types::verify_sealer_offer(offer); }));
    return types::sovereign_id_hash(offer.xmss_root, offer.slh_pk);
}

std::uint64_t envelope_rate(types::Mode mode) {
    return mode == types::Mode::Open ? spend::RATE_FULL : spend::RATE_TENTH;
}

Result<void> check_spend_shape(const types::Tx& spend) {
    if (spend.inputs.size() != 1 || spend.outputs.size() != 2) return fail("spend proof does not bind the note");
    return {};
}

Result<void> check_tx_spend_proof(const types::Tx& spend, std::uint16_t day_index, std::uint64_t rate) {
    return check_tx_spend_proof(spend, types::compute_txid(spend), day_index, rate);
}

Result<void> check_tx_spend_proof(const types::Tx& spend, const types::TxId& txid, std::uint16_t day_index,
                                  std::uint64_t rate) {
    static PassedInputs passed;
    // A transaction id holds no counts. Only among spends of this one shape does it name a single transaction.
    KOV_TRY(check_spend_shape(spend));
    const Bytes32 input = hash::Blake2s().update(txid).le<std::uint16_t>(day_index).le<std::uint64_t>(rate).finish();
    return passed.check_once(input, [&] { return verify_proof(spend, day_index, rate); });
}

void preverify_blocks(std::span<const SharedBlock> blocks) {
    FirstFault fault;
    parallel_for(blocks.size(), [&](std::size_t i) {
        if (!fault.lies_before(i) && !seals_verify(*blocks[i])) fault.report(i);
    });
    preverify_proofs(blocks.first(fault.clean_prefix(blocks.size())));
}

}  // namespace kov::node
