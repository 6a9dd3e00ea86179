#pragma once

#include <cstdint>
#include <string>

#include "base/filled.h"
#include "crypto/slh_dsa.h"
#include "crypto/xmss.h"
#include "node/consensus/chain_view.h"

/// Blocks built by hand, in steps, so that a test can spoil one between any two of them. No folder is involved.
namespace kov::test {

inline constexpr std::uint64_t GENESIS_TIME = 1'700'000'000;
/// A clock that no test chain catches up with.
inline constexpr std::uint64_t FAR_FUTURE = 2 * GENESIS_TIME;

/// A well-formed address of `owner`, whose keys nothing can be sealed to.
std::string address_of(const types::OwnerTag& owner);

/// A sealer whose keys follow from its number. Its payout owner is filled with that number.
class Sealer {
public:
    explicit Sealer(std::uint8_t number);

    types::SovereignId id() const;
    const crypto::SlhPublicKey& slh_pk() const { return slh_.pk; }
    Bytes seal(const types::Digest& digest);
    Bytes seal_with_slh(const types::Digest& digest) const;
    /// Made once: it takes an SLH-DSA signature.
    const types::SealerAdd& offer();

    node::SharedBlock sealed(types::Block block);
    node::SharedBlock sealed_with_slh(types::Block block) const;

private:
    std::uint8_t number_;
    crypto::XmssKey xmss_;
    crypto::SlhKeypair slh_;
    types::SealerAdd offer_;
};

/// The same object for the same number, so that tests share its costly keys.
Sealer& sealer(std::uint8_t number);

/// A stamped text with its body.
types::SealedText sample_text(std::uint8_t number);
/// The drop that opens sample_text(number).
types::TextDrop sample_drop(std::uint8_t number);

/// An unsealed text block, a minute after the chain's tip.
types::Block next_text_block(const node::ChainView& chain);

/// Makes `notes` the block's coinbase, and their mint its first transaction.
void set_mint(types::Block& block, std::vector<types::CoinbaseNote> notes);

/// next_text_block() with the payout that is due when `stamper` seals it. It still needs settle().
types::Block next_mined_block(const node::ChainView& chain, const Sealer& stamper, const types::OwnerTag& miner);

/// Fills in what follows from the block's content: its roots and, if it has a mint, its work.
void settle(types::Block& block, const node::ChainContext& chain);

/// Settles, seals and appends a block that must be admitted.
node::SharedBlock extend(node::ChainView& chain, types::Block block, Sealer& stamper);

}  // namespace kov::test
