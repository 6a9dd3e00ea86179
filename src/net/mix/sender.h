#pragma once

#include <span>

#include "net/link_context.h"
#include "net/mix/delays.h"

namespace kov::net {

struct MixPace {
    /// The mean time between two packets of the sender.
    uint64_t interval_ms = DEFAULT_MIX_INTERVAL_MS;
    /// The mean time for which the entry and the middle hop each hold a packet.
    uint32_t mean_delay_ms = DEFAULT_MIX_HOLD_MS;
};

/// Sends the cells in order, at random intervals, and then cover cells in the same way for as long as the last may take
/// to arrive. An onlooker thus cannot tell where the message ends.
///
/// A message that lacks a cell is lost, so it fails at the first one that the entry hop does not take. Success means
/// no more than that the entry hop was sent them all: the mix acknowledges nothing.
Result<void> send_mix_cells(const MixRoute& route, std::span<const MixCell> cells, const MixPace& pace = {},
                            LinkContext& context = link_context());

}  // namespace kov::net
