#pragma once

#include <optional>
#include <vector>

#include "fuzz/target.h"
#include "net/peer_msg.h"
#include "node/consensus/chain_view.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

/// A hostile peer who holds sealers' keys and can mine. No mutation would ever hit on a root, a work hash or a seal, so
/// the forger makes them fit whatever the mutation has made of the rest.
namespace kov::fuzz {

/// Three blocks of sealer 1, the same in every process. The second names two texts and a pack.
const node::ChainView& base_chain();
/// Stands a day after them.
const test::FakeClock& base_clock();

/// A copy of a data folder that holds base_chain(), and the body of its first text. Its own keys are no sealer's.
class BaseFolder : public test::TempFolder {
public:
    BaseFolder();
};

/// What the forger does to a message, as the bits of a number.
enum Mend : uint8_t {
    /// Parent, day and note root, on top of the blocks that it has forged before.
    Link = 1,
    /// Stamps, roots, and the commitments of a mint.
    Roots = 2,
    Work = 4,
    /// These two bits are the number of the sealer who signs.
    Sealer1 = 8,
    Sealer2 = 16,
    Sealer3 = Sealer1 | Sealer2,
};

/// Reads a script, `[[mends, message], ...]`, up to its first fault, and gives the messages as the peer sends them.
/// A proof or an offer's seal that is just `[1]` stands for a real one.
std::vector<net::PeerMsg> forge_messages(ByteView script);

/// Each ends in something that base_chain() admits.
Seeds block_scripts();
/// Those, and the other things that a folder with base_chain() takes from a peer or gives to one.
Seeds peer_scripts();

}  // namespace kov::fuzz
