#include "net/mix/sender.h"

#include <thread>

#include "base/arithmetic.h"
#include "net/mix/mix_link.h"

namespace kov::net {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds crossing_time(const MixPace& pace) {
    return std::chrono::milliseconds(8 * int64_t{pace.mean_delay_ms} + 500);
}

/// Gives data and cover cells the very same treatment.
class MixSender {
public:
    MixSender(const MixRoute& route, const MixPace& pace, LinkContext& context)
        : route_(route), pace_(pace), entry_(route.front().addr, context) {}

    Clock::time_point draw_next_turn() const {
        return Clock::now() + std::max(draw_mix_delay(saturating_cast<uint32_t>(pace_.interval_ms)), MixHold(1));
    }

    bool send_at(Clock::time_point turn, const MixCell& cell) {
        const MixHolds holds{draw_mix_delay(pace_.mean_delay_ms), draw_mix_delay(pace_.mean_delay_ms), MixHold::zero()};
        const auto packet = build_mix_packet(route_, holds, cell);
        std::this_thread::sleep_until(turn);
        return packet && entry_.send_mix_packet(*packet);
    }

private:
    const MixRoute& route_;
    const MixPace pace_;
    MixLink entry_;
};

}  // namespace

Result<void> send_mix_cells(const MixRoute& route, std::span<const MixCell> cells, const MixPace& pace,
                            LinkContext& context) {
    MixSender sender(route, pace, context);
    for (size_t sent = 0; sent < cells.size(); ++sent) {
        if (!sender.send_at(sender.draw_next_turn(), cells[sent])) {
            return fail("mix entry hop took {} of {} packet(s)", sent, cells.size());
        }
    }

    const Clock::time_point end = Clock::now() + crossing_time(pace);
    for (auto turn = sender.draw_next_turn(); turn < end; turn = sender.draw_next_turn()) {
        sender.send_at(turn, make_cover_cell());
    }
    std::this_thread::sleep_until(end);
    return {};
}

}  // namespace kov::net
