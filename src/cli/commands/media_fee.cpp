#include "base/hex.h"
#include "base/json/value.h"
#include "cli/commands/commands.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "miner/economy.h"
#include "node/governance/media_fees.h"
#include "node/node_error.h"
#include "types/fee.h"
#include "types/payment_address.h"

namespace kov::cli {
namespace {

using types::format_fee_amount;

constexpr Option<std::string> TEXT_FEE{
    .name = "text", .fallback = "0", .help = "Fee for an ordinary message. Examples: 0, 0.01, 1"};
constexpr Option<std::string> PICTURE_FEE{.name = "picture", .fallback = "0", .help = "Fee for a picture message"};
constexpr Option<std::string> VIDEO_FEE{.name = "video", .fallback = "0", .help = "Fee for a small video message"};

std::string rates_report(const types::MediaRates& rates, json::Object report) {
    report.merge(json::Object{
        {"picture", rates.picture_base},
        {"picture_label", format_fee_amount(rates.picture_base)},
        {"text", rates.text_base},
        {"text_label", format_fee_amount(rates.text_base)},
        {"video", rates.video_base},
        {"video_label", format_fee_amount(rates.video_base)},
    });
    return json::to_compact(report);
}

Result<void> media_fee_show(const Invocation& call) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    const auto schedule = KOV_TRY(node::as_consensus(node::load_media_fee_schedule(node.governor())));
    const json::Object terms{
        {"max_base", types::MAX_FEE},
        {"max_label", format_fee_amount(types::MAX_FEE)},
        {"pay_to", "sealer"},
        {"raise_delay", node::RAISE_DELAY_HEIGHTS},
        {"sealer", miner::load_economy(call.data).value_or(types::Economy{}).sealer_address},
    };
    const auto& pending = schedule.pending;
    print_line("MEDIA_FEE_HEIGHT={}", node.view.height());
    print_line("MEDIA_FEE_AUTHORITY={}", to_hex(schedule.authority_id));
    print_line("MEDIA_FEE_LIVE={}", rates_report(schedule.live, terms));
    print_line("MEDIA_FEE_PENDING={}",
               pending ? rates_report(pending->rates, {{"activate_at", pending->activate_at}}) : "");
    print_line("MEDIA_FEE_CAN_SET=true");
    return {};
}

Result<void> check_fees_have_a_payee(const Path& data) {
    const types::Economy economy = KOV_TRY(miner::load_economy(data));
    if (types::looks_like_payment_address(economy.sealer_address)) return {};
    return fail("set a sealer address before turning media fees on. Fees pay that durable node.");
}

Result<void> media_fee_set(const Invocation& call) {
    types::MediaRates rates;
    rates.text_base = KOV_TRY(types::parse_fee_amount(call[TEXT_FEE]));
    rates.picture_base = KOV_TRY(types::parse_fee_amount(call[PICTURE_FEE]));
    rates.video_base = KOV_TRY(types::parse_fee_amount(call[VIDEO_FEE]));
    if (rates != types::MediaRates{}) KOV_TRY(check_fees_have_a_payee(call.data));

    node::NodeState node = KOV_TRY(open_node(call.data));
    const auto schedule = KOV_TRY(node::as_consensus(node::change_media_fee_schedule(node.governor(), rates)));
    print_line("media fees set activate_at={} text={} picture={} video={}", schedule.pending->activate_at,
               format_fee_amount(rates.text_base), format_fee_amount(rates.picture_base),
               format_fee_amount(rates.video_base));
    return {};
}

}  // namespace

Command media_fee_command() {
    return {
        .name = "media-fee",
        .about = "Media fees for texts, pictures, and small videos. Only the chain authority can set them",
        .subcommands =
            {
                {.name = "show",
                 .about = "Show live rates, any pending change, and the hard max (1 KOV)",
                 .run = media_fee_show},
                {.name = "set",
                 .about = "Set rates. Each is 0 to 1 KOV. A raise waits. A cut is next height. Fees, when charged, are "
                          "paid to the sealer address (the durable node)",
                 .options = {TEXT_FEE, PICTURE_FEE, VIDEO_FEE},
                 .run = media_fee_set},
            },
    };
}

}  // namespace kov::cli
