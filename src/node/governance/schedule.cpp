#include "node/governance/schedule.h"

#include "base/arithmetic.h"
#include "node/consensus/verified.h"

namespace kov::node {

std::uint64_t activation_height(std::uint64_t height, bool raise) {
    return saturating_add(height, raise ? RAISE_DELAY_HEIGHTS : 1);
}

Result<Bytes> seal_schedule_change(const Governor& node, const AuthorityLock& lock, const types::Digest& digest,
                                   const types::SovereignId& signer, std::string_view subject) {
    Bytes seal = KOV_TRY(node.authority.seal_with_xmss(lock, digest, node.chain));
    const types::SovereignId sealed_by = KOV_TRY(verify_seal(digest, seal, node.authority.retired_roots()));
    if (sealed_by != signer) return fail("{} seal id mismatch", subject);
    return seal;
}

}  // namespace kov::node
