#include "crypto/slh_dsa/hashes.h"

#include "crypto/slh_dsa/hashes_kernels.h"

namespace kov::crypto::slh {

void hash_many(const Node& pk_seed, std::span<const Address> addresses, std::span<const Node> inputs,
               std::span<Node> outputs) {
    if (addresses.empty()) return;
    const size_t count = addresses.size();
    ensure(outputs.size() == count && inputs.size() % count == 0, "each address has its inputs and one output");
    KOV_FOR_ACTIVE_ISA(ADDRESSED_HASH_KERNELS)
        .hash_many(pk_seed, addresses.data(), count, inputs.data(), inputs.size() / count, outputs.data());
}

}  // namespace kov::crypto::slh
