#pragma once

#include <variant>

#include "net/mix/packet.h"
#include "net/mix/reassembly.h"
#include "net/mix/replay_memory.h"

namespace kov::net {

/// What is left to do about a packet that a hop has accepted.
namespace mix_step {

struct Forward {
    std::string address;
    MixHold hold;
    MixPacket packet;
};

struct Deliver {
    Bytes message;
};

struct DropCover {};

/// The cell waits for the rest of its message, or was of no use.
struct Nothing {};

}  // namespace mix_step

using MixStep = std::variant<mix_step::Nothing, mix_step::Forward, mix_step::Deliver, mix_step::DropCover>;

/// A hop without its network: it decides what becomes of each packet. Any number of threads may share one.
class MixRelay {
public:
    explicit MixRelay(MixKeyRing ring) : ring_(std::move(ring)) {}

    /// Any bytes are safe. The reason for a refusal must not reach whoever sent them.
    Result<MixStep> process(ByteView bytes);

private:
    Result<MixStep> take_cell(const MixCell& cell);

    const MixKeyRing ring_;
    ReplayMemory replay_tags_;
    MixReassembly reassembly_;
};

}  // namespace kov::net
