#pragma once

#include <array>
#include <chrono>
#include <string>

#include "crypto/aead.h"
#include "crypto/sha256.h"
#include "net/mix/cell.h"
#include "net/mix/hop.h"
#include "net/mix/key_ring.h"

/// A cell wrapped for three hops. A packet has one size all along its way, shares no bytes with what it was one hop
/// earlier, and tells each hop only where it goes next and when.
namespace kov::net {

/// An encapsulation to one hop, and its sealed routing record.
inline constexpr size_t MIX_SLOT_BYTES = 1'208;
inline constexpr size_t MIX_HEADER_BYTES = MIX_ROUTE_HOPS * MIX_SLOT_BYTES;
inline constexpr size_t MIX_PACKET_BYTES = MIX_HEADER_BYTES + MIX_CELL_BYTES;

using MixPacket = ByteArray<MIX_PACKET_BYTES>;

/// How long a hop keeps a packet before it sends it on.
using MixHold = std::chrono::duration<uint32_t, std::milli>;
using MixHolds = std::array<MixHold, MIX_ROUTE_HOPS>;

/// The keys of one hop for one packet.
struct MixHopKeys {
    crypto::AeadKey slot;
    crypto::AeadKey header;
    /// One for each round of the payload cipher.
    std::array<Secret<32>, 4> rounds;
};

struct MixRouteRecord {
    std::string next_address;
    MixHold hold{};
    bool is_exit = false;
};

struct OpenedMixSlot {
    MixHopKeys keys;
    MixRouteRecord record;
    /// Names the packet at this hop: the keys depend on it, so no copy that opens can have another.
    crypto::Sha256Digest replay_tag;
};

/// Fails for a key that is none, and for a middle or exit address that does not fit.
Result<MixPacket> build_mix_packet(const MixRoute& route, const MixHolds& holds, const MixCell& cell);

/// Tries each key of the ring on the packet's first slot.
Result<OpenedMixSlot> open_mix_slot(const MixKeyRing& ring, const MixPacket& packet);

/// The payload without this hop's layer: at the exit, the sender's cell.
MixCell peel_mix_payload(const MixHopKeys& keys, const MixPacket& packet);

/// The packet as the next hop must get it: the payload peeled, and the next slot moved to the front.
MixPacket next_mix_packet(const MixHopKeys& keys, const MixPacket& packet);

}  // namespace kov::net
