#include "wallet/text/send.h"

#include <algorithm>

#include "base/utf8.h"
#include "node/governance/media_fees.h"
#include "node/governance/traffic_schedule.h"
#include "node/local_commit.h"
#include "node/node_error.h"
#include "node/text_batch.h"
#include "node/text_queue.h"
#include "platform/file.h"
#include "wallet/chat/chat.h"
#include "wallet/slots.h"
#include "wallet/text/keep_timer.h"

namespace kov::wallet {
namespace {

constexpr std::uint64_t DEFAULT_MEDIA_KEEP_SECS = 2 * types::DAY_SECS;
constexpr std::string_view FALLBACK_FILE_NAME = "file.pdf";
constexpr std::size_t READ_STEP_BYTES = 1 << 20;

/// Stops soon after `limit`: enough for the check to refuse, however long or endless the file is.
Result<Bytes> read_until_over(const Path& path, std::uint64_t limit) {
    platform::File file = KOV_TRY(platform::File::open(path, platform::File::Mode::read));
    Bytes data;
    for (std::size_t got = 1; got != 0 && data.size() <= limit;) {
        const std::size_t size = data.size();
        data.resize(size + READ_STEP_BYTES);
        got = KOV_TRY(file.read(ByteSpan(data).subspan(size)));
        data.resize(size + got);
    }
    return data;
}

std::string file_name_of(const Path& path) {
    const std::string name = path_text(path.filename());
    return path_from_text(name) == path.filename() ? name : std::string(FALLBACK_FILE_NAME);
}

Result<std::optional<Attachment>> read_attachment(const TextOrder& order, const SizeCaps& caps) {
    const auto read = [&](Attachment::Kind kind, const Path& path, std::string_view what) -> Result<Attachment> {
        auto data = read_until_over(path, std::max(caps.picture, caps.video));
        if (!data) return fail("{} is missing", what);
        Attachment attachment{kind, *std::move(data), file_name_of(path)};
        KOV_TRY(check_attachment(attachment, caps));
        return attachment;
    };
    if (order.picture) return KOV_TRY(read(Attachment::Kind::Picture, *order.picture, "picture file"));
    if (order.video) return KOV_TRY(read(Attachment::Kind::Video, *order.video, "video file"));
    if (order.file) return KOV_TRY(read(Attachment::Kind::File, *order.file, "file"));
    return std::nullopt;
}

Result<std::uint64_t> choose_keep_secs(const TextOrder& order, bool is_media, const Path& data, std::string_view slot) {
    if (order.keep) return types::snap_keep_secs(is_media, KOV_TRY(choose_keep_duration(*order.keep)).secs);
    return is_media ? DEFAULT_MEDIA_KEEP_SECS : load_text_keep_timer(data, slot).secs;
}

Result<std::vector<std::string>> choose_recipients(const TextOrder& order, const std::string& own_address) {
    std::vector<std::string> recipients = KOV_TRY(distinct_addresses(order.to));
    std::erase(recipients, own_address);
    if (recipients.empty()) return fail("choose someone other than this wallet");
    KOV_TRY(check_group_size(recipients.size()));
    if (order.video && recipients.size() != 1) return fail("a video stays one-to-one for now");
    return recipients;
}

Result<std::optional<GroupUpdate>> choose_group(const TextOrder& order, std::vector<std::string> members,
                                                const std::string& own_address, const Path& data,
                                                std::string_view slot) {
    if (!order.group && members.size() == 1) return std::nullopt;
    members.push_back(own_address);
    if (order.group) return GroupUpdate{KOV_TRY(parse_group_id(*order.group)), order.title, std::move(members)};
    GroupUpdate group = KOV_TRY(create_group(order.title.value_or(std::string(DEFAULT_GROUP_TITLE)), members));
    KOV_TRY(load_groups(data, slot));
    return group;
}

Result<std::vector<OutgoingText>> seal_for(const std::string& recipient, const TextDraft& draft, const GroupId& group,
                                           const node::NodeState& node, std::string_view slot, const WalletKeys& sender,
                                           bool is_only_recipient) {
    if (is_only_recipient && !draft.attachment && all_zero(group) && draft.text.size() <= MAX_SESSION_MESSAGE_BYTES) {
        ChatState chat = KOV_TRY(load_chat_state(node.data_dir, slot));
        return chat.send(sender, recipient, draft.text, draft.keep_secs, node.clock->now());
    }
    const TextMessage message{.return_address = sender.payment_address,
                              .to_address = recipient,
                              .text = draft.text,
                              .attachment = draft.attachment ? &*draft.attachment : nullptr,
                              .caps = draft.caps,
                              .group_id = group};
    const types::PaymentAddress address = KOV_TRY(types::parse_payment_address(recipient));
    return seal_text_pair(message, address, payment_address_of(sender.material), draft.keep_secs);
}

void set_terms(types::SealedText& text, const TextDraft& draft) {
    text.keep_secs = draft.keep_secs;
    if (draft.fee_rate == 0) return;
    text.fee_base = draft.fee_rate;
    types::stamp_sealed_text(text);
}

}  // namespace

Result<void> check_text_order(const TextOrder& order) {
    if (order.picture && order.video) return fail("a message can carry a picture or a video, not both");
    if (order.file && (order.picture || order.video)) return fail("a message can carry one attachment");
    if (order.to.empty()) return fail("choose who receives this line");
    return {};
}

Result<TextDraft> draft_text(const TextOrder& order, node::NodeState& node, std::string_view slot) {
    const types::TrafficLive live = KOV_TRY(node::as_consensus(node::effective_traffic_caps(node.governor())));
    TextDraft draft;
    draft.caps = {live.picture_plain, live.video_plain};
    draft.attachment = KOV_TRY(read_attachment(order, draft.caps));
    draft.text = trim(order.text);
    KOV_TRY(check_message_text(draft.text, draft.attachment.has_value()));
    purge_wallet_state_files(node.data_dir, slot);
    draft.keep_secs = KOV_TRY(choose_keep_secs(order, draft.attachment.has_value(), node.data_dir, slot));
    const types::MediaKind media = draft.attachment ? media_of(*draft.attachment) : types::MediaKind::Text;
    draft.fee_rate = KOV_TRY(node::as_consensus(node::media_fee_for_class(node.governor(), media)));
    return draft;
}

Result<SealedMessage> seal_draft(const TextOrder& order, const TextDraft& draft, const node::NodeState& node,
                                 std::string_view slot, const WalletKeys& sender) {
    const std::vector<std::string> recipients = KOV_TRY(choose_recipients(order, sender.payment_address));
    SealedMessage message;
    message.group = KOV_TRY(choose_group(order, recipients, sender.payment_address, node.data_dir, slot));
    if (message.group) message.group_id = message.group->id;
    KOV_TRY(node::check_right_to_seal(node));

    for (const std::string& recipient : recipients) {
        auto copies = KOV_TRY(seal_for(recipient, draft, message.group_id, node, slot, sender, recipients.size() == 1));
        for (OutgoingText& copy : copies) {
            set_terms(copy.text, draft);
            message.texts.push_back(std::move(copy.text));
        }
    }
    return message;
}

Result<void> record_group(const TextOrder& order, const SealedMessage& message, const Path& data,
                          std::string_view slot) {
    if (!message.group) return {};
    const Result<void> recorded = upsert_group(data, slot, *message.group);
    return order.group ? Result<void>() : recorded;
}

Result<void> post_texts(node::NodeState& node, std::vector<types::SealedText> texts) {
    KOV_TRY(node::queue_pending_texts(node, std::move(texts), node.clock->now()));
    KOV_TRY(node::stamp_pending_texts(node, make_decoy_text));
    return {};
}

}  // namespace kov::wallet
