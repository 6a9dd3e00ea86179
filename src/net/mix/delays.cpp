#include "net/mix/delays.h"

#include <cmath>
#include <limits>

#include "platform/random.h"

namespace kov::net {

MixHold exponential_delay(uint32_t mean_ms, uint64_t random) {
    constexpr int EXACT_BITS = std::numeric_limits<double>::digits;
    const double uniform = std::ldexp(static_cast<double>(random >> (64 - EXACT_BITS)), -EXACT_BITS);
    const double delay = std::round(mean_ms * -std::log(1 - uniform));
    return MixHold(static_cast<MixHold::rep>(std::min<double>(delay, MAX_MIX_DELAY.count())));
}

MixHold draw_mix_delay(uint32_t mean_ms) {
    return exponential_delay(mean_ms, load_le<uint64_t>(platform::random_array<sizeof(uint64_t)>()));
}

}  // namespace kov::net
