#include <algorithm>
#include <array>

#include "base/json/value.h"
#include "base/utf8.h"
#include "cli/commands/commands.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "node/consensus/limits.h"
#include "node/governance/auto_sense.h"
#include "node/governance/traffic_schedule.h"
#include "node/node_error.h"

namespace kov::cli {
namespace {

using node::as_consensus;
using types::TrafficLive;

struct CapOption {
    Option<std::optional<uint32_t>> option;
    uint32_t TrafficLive::* cap;
};

constexpr std::array<CapOption, 7> CAP_OPTIONS{{
    {{.name = "text-batch", .help = "Most texts in one batch"}, &TrafficLive::text_batch},
    {{.name = "spend-txs", .help = "Most spends in one block"}, &TrafficLive::spend_txs},
    {{.name = "batch-bytes", .help = "Most bytes in one batch of texts"}, &TrafficLive::batch_bytes},
    {{.name = "body-max", .help = "Largest sealed body, in bytes"}, &TrafficLive::body_max},
    {{.name = "packs", .help = "Most text packs in one block"}, &TrafficLive::packs_per_stamp},
    {{.name = "picture-plain", .help = "Largest picture before sealing, in bytes"}, &TrafficLive::picture_plain},
    {{.name = "video-plain", .help = "Largest video before sealing, in bytes"}, &TrafficLive::video_plain},
}};

constexpr Option<std::string> ON{.name = "on", .help = "true or false"};

constexpr uint64_t AIM_DAY_TEXTS = 20'000'000'000;

node::QueueFill queue_fill(const node::NodeState& node) {
    return {.spends = node.mempool.size(), .texts = node.pending_texts.size()};
}

uint64_t percent_full(uint64_t used, uint32_t cap) {
    return cap == 0 ? 0 : std::min<uint64_t>(used * 100 / cap, 100);
}

/// The three caps that follow the load.
json::Object sensed_caps(const TrafficLive& caps) {
    return {{"packs_per_stamp", caps.packs_per_stamp}, {"spend_txs", caps.spend_txs}, {"text_batch", caps.text_batch}};
}

json::Value pending_report(const std::optional<types::TrafficPending>& pending) {
    if (!pending) return nullptr;
    json::Object report = *json::to_value(pending->live).as_object();
    report["activate_at"] = pending->activate_at;
    return report;
}

json::Object caps_report(const node::NodeState& node, const types::TrafficSchedule& schedule) {
    const node::QueueFill fill = queue_fill(node);
    return {
        {"aim_day_texts", AIM_DAY_TEXTS},
        {"auto_sense", schedule.auto_sense},
        {"can_set", true},
        {"fill", json::Object{{"spend_pct", percent_full(fill.spends, schedule.live.spend_txs)},
                              {"spend_used", fill.spends},
                              {"text_pct", percent_full(fill.texts, schedule.live.text_batch)},
                              {"text_used", fill.texts}}},
        {"hard", json::to_value(node::HARD_TRAFFIC_CAPS)},
        {"launch", sensed_caps(node::LAUNCH_TRAFFIC_CAPS)},
        {"live", json::to_value(schedule.live)},
        {"note",
         "Miners and sealers join on TCP. The desk shop is one request at a time. A raise waits 64 heights and needs "
         "the schedule stamp. Another live sealer may cut only. Auto never cuts below launch and never moves picture "
         "or video."},
        {"pending", pending_report(schedule.pending)},
        {"raise_delay", node::RAISE_DELAY_HEIGHTS},
        {"suggested", sensed_caps(node::suggest_traffic_caps(schedule.live, fill))},
    };
}

Result<void> caps_show(const Invocation& call) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    const auto schedule = KOV_TRY(as_consensus(node::load_traffic_schedule(node.governor())));
    print_line(json::to_compact(caps_report(node, schedule)));
    return {};
}

Result<void> caps_sense(const Invocation& call) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    const auto change = KOV_TRY(as_consensus(node::auto_sense_traffic_caps(node.governor(), queue_fill(node))));
    const auto schedule = KOV_TRY(as_consensus(node::load_traffic_schedule(node.governor())));
    json::Object report = caps_report(node, schedule);
    report["changed"] = change.has_value();
    print_line(json::to_compact(report));
    return {};
}

Result<bool> parse_switch(std::string_view text) {
    const std::string word = to_ascii_lower(trim(text));
    if (word == "1" || word == "true" || word == "yes" || word == "on") return true;
    if (word == "0" || word == "false" || word == "no" || word == "off") return false;
    return fail("pass --on true or --on false");
}

Result<void> caps_auto(const Invocation& call) {
    const bool on = KOV_TRY(parse_switch(call[ON]));
    node::NodeState node = KOV_TRY(open_node(call.data));
    const auto schedule = KOV_TRY(as_consensus(node::set_traffic_auto_sense(node.governor(), on)));
    print_line(json::to_compact(caps_report(node, schedule)));
    return {};
}

Result<void> caps_set(const Invocation& call) {
    if (std::ranges::none_of(CAP_OPTIONS, [&](const CapOption& given) { return call[given.option].has_value(); })) {
        return fail("pass at least one cap to change");
    }
    node::NodeState node = KOV_TRY(open_node(call.data));
    TrafficLive caps = KOV_TRY(as_consensus(node::effective_traffic_caps(node.governor())));
    for (const auto& [option, cap] : CAP_OPTIONS) caps.*cap = call[option].value_or(caps.*cap);

    const auto schedule = KOV_TRY(as_consensus(node::change_traffic_schedule(node.governor(), caps)));
    print_line(
        "traffic caps set activate_at={} text_batch={} spend_txs={} batch_bytes={} body_max={} packs={} "
        "picture_plain={} video_plain={}",
        schedule.last_activate_at, caps.text_batch, caps.spend_txs, caps.batch_bytes, caps.body_max,
        caps.packs_per_stamp, caps.picture_plain, caps.video_plain);
    return {};
}

}  // namespace

Command caps_command() {
    std::vector<OptionRule> cap_options;
    cap_options.reserve(std::size(CAP_OPTIONS));
    for (const CapOption& cap : CAP_OPTIONS) cap_options.push_back(cap.option);
    return {
        .name = "caps",
        .about = "Text batch and spend caps. Auto can step spend/text/pack from fill. Picture and video stay",
        .subcommands =
            {
                {.name = "show", .about = "Show live caps, fill, and any pending raise", .run = caps_show},
                {.name = "sense", .about = "Step spend/text/pack caps from fill if auto is on", .run = caps_sense},
                {.name = "auto",
                 .about = "Turn fill-based stepping on or off for this stamp key",
                 .options = {ON},
                 .run = caps_auto},
                {.name = "set",
                 .about = "Set only the flags you pass. The rest stay as they are",
                 .options = cap_options,
                 .run = caps_set},
            },
    };
}

}  // namespace kov::cli
