#include "net/mix/relay.h"

#include "net/mix/delays.h"

namespace kov::net {

Result<MixStep> MixRelay::process(ByteView bytes) {
    if (bytes.size() != MIX_PACKET_BYTES) return fail("packet size");
    const auto packet = to_array<MIX_PACKET_BYTES>(bytes);
    const auto [keys, record, replay_tag] = KOV_TRY(open_mix_slot(ring_, packet));
    if (!replay_tags_.insert(replay_tag)) return fail("replayed packet");

    if (record.is_exit) return take_cell(peel_mix_payload(keys, packet));
    if (record.next_address.empty()) return fail("a middle hop has no next address");
    return mix_step::Forward{record.next_address, std::min(record.hold, MAX_MIX_DELAY), next_mix_packet(keys, packet)};
}

Result<MixStep> MixRelay::take_cell(const MixCell& cell) {
    if (!is_intact_cell(cell)) return fail("payload did not check out");
    if (is_cover_cell(cell)) return mix_step::DropCover{};

    const std::optional<MixFragment> fragment = read_mix_fragment(cell);
    if (!fragment) return mix_step::Nothing{};
    std::optional<Bytes> message = reassembly_.add(*fragment, std::chrono::steady_clock::now());
    if (!message) return mix_step::Nothing{};
    return mix_step::Deliver{*std::move(message)};
}

}  // namespace kov::net
