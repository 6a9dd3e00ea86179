#pragma once

#include <cstdint>

#include "net/mix/packet.h"

/// The random waits that keep a packet's departure from pointing back to its arrival.
namespace kov::net {

/// No hop holds a packet longer, whatever it asks for, and no sender pauses longer.
inline constexpr MixHold MAX_MIX_DELAY{2'000};

inline constexpr uint32_t DEFAULT_MIX_INTERVAL_MS = 250;
inline constexpr uint32_t DEFAULT_MIX_HOLD_MS = 50;

/// Turns uniform `random` bits into an exponential wait with that mean, cut off at MAX_MIX_DELAY.
MixHold exponential_delay(uint32_t mean_ms, uint64_t random);

MixHold draw_mix_delay(uint32_t mean_ms);

}  // namespace kov::net
