#include "node/consensus/hashed_block.h"

#include <algorithm>
#include <utility>

#include "base/json/json.h"
#include "base/parallel.h"
#include "types/authority_seal.h"
#include "types/pace.h"

namespace kov::node {
namespace {

/// Keeps the work of any chain far from the end of its 128 bits.
constexpr std::uint32_t MAX_COUNTED_WORK_BITS = 100;

}  // namespace

Work add_work(Work a, Work b) {
    const Work sum = a + b;
    return sum < a ? ~Work{0} : sum;
}

Work block_work(const types::Block& block) {
    if (!types::is_mined(block)) return 0;
    const std::uint32_t bits = block.work_bits == 0 ? types::MIN_WORK_BITS : block.work_bits;
    return Work{1} << std::min(bits, MAX_COUNTED_WORK_BITS);
}

std::optional<SealSigner> sovereign_id_of_seal(ByteView seal_bytes) {
    const auto seal = json::parse<types::AuthoritySeal>(seal_bytes);
    if (!seal || seal->slh_pk.size() != crypto::SLH_PUBLIC_KEY_BYTES) return std::nullopt;
    const bool used_an_index = seal->alg == types::SEAL_ALG_XMSS && seal->xmss_sig;
    return SealSigner{
        .slh_pk = to_array<crypto::SLH_PUBLIC_KEY_BYTES>(seal->slh_pk),
        .sovereign_id = types::sovereign_id_hash(seal->xmss_root, seal->slh_pk),
        .xmss_root = seal->xmss_root,
        .alg = seal->alg,
        .xmss_index = used_an_index ? std::optional(seal->xmss_sig->index) : std::nullopt,
    };
}

HashedBlock::HashedBlock(types::Block block)
    : block_(std::move(block)),
      txids_(types::compute_txids(block_.transactions)),
      seal_preimage_(types::seal_preimage(block_, txids_)),
      id_(types::block_id_hash(seal_preimage_, block_.authority_seal)),
      signer_(sovereign_id_of_seal(block_.authority_seal)),
      json_size_(json::compact_size(block_)) {}

SharedBlock share_block(types::Block block) {
    return std::make_shared<const HashedBlock>(std::move(block));
}

std::vector<SharedBlock> share_blocks(std::vector<types::Block> blocks) {
    std::vector<SharedBlock> shared(blocks.size());
    parallel_for(blocks.size(), [&](std::size_t i) { shared[i] = share_block(std::move(blocks[i])); });
    return shared;
}

}  // namespace kov::node
