#include "wallet/text/seal.h"

#include <algorithm>

#include "node/consensus/limits.h"
#include "platform/random.h"

namespace kov::wallet {
namespace {

using types::MediaKind;

constexpr std::string_view TEXT_ASSET = "KOV_TEXT_V1_____________________";
constexpr std::string_view PICTURE_ASSET = "KOV_PICTURE_V1__________________";
constexpr std::string_view VIDEO_ASSET = "KOV_VIDEO_V1____________________";

constexpr SizeCaps DECOY_CAPS{node::LAUNCH_TRAFFIC_CAPS.picture_plain, node::LAUNCH_TRAFFIC_CAPS.video_plain};
constexpr std::size_t DECOY_VIDEO_BYTES = 40;

crypto::NoteBinding text_binding(const types::TextBind& bind, MediaKind media) {
    const std::string_view asset =
        media == MediaKind::Text ? TEXT_ASSET : (media == MediaKind::Picture ? PICTURE_ASSET : VIDEO_ASSET);
    return {.cm = bind, .asset = to_array<sizeof(crypto::AssetTag)>(bytes_of(asset))};
}

Result<crypto::SealedNote> encrypt_to(const types::PaymentAddress& recipient, const crypto::NoteBinding& binding,
                                      ByteView container) {
    const auto mlkem_ek = KOV_TRY(crypto::mlkem_ek_from_bytes(recipient.mlkem_ek));
    return crypto::seal_note_hybrid_v2(recipient.x25519_pk, mlkem_ek, recipient.hqc_ek, binding, container);
}

std::optional<SecretBytes> decrypt(const WalletKeyMaterial& material, const types::SealedText& text) {
    const auto open_as = [&](MediaKind media) {
        return crypto::open_hybrid_note(material.note_keys, {text.enc.epk, text.enc.nonce, text.enc.ciphertext},
                                        text_binding(text.bind, media));
    };
    const MediaKind media = node::media_class(text);
    auto container = open_as(media);
    // Where only the size tells the kind, a picture's padding can reach into the sizes of videos.
    if (!container && text.media == MediaKind::Text && media == MediaKind::Video) return open_as(MediaKind::Picture);
    return container;
}

/// The least that passes for a picture or a video.
std::optional<Attachment> decoy_attachment(MediaKind media) {
    if (media == MediaKind::Text) return std::nullopt;
    if (media == MediaKind::Video) {
        Bytes video = to_bytes(bytes_of(WEBM_START));
        video.resize(DECOY_VIDEO_BYTES);
        return Attachment{Attachment::Kind::Video, std::move(video)};
    }
    const Bytes filling(MIN_ATTACHMENT_BYTES - JPEG_START.size() - JPEG_END.size());
    return Attachment{Attachment::Kind::Picture, concat(bytes_of(JPEG_START), filling, bytes_of(JPEG_END))};
}

}  // namespace

Result<OutgoingText> seal_text(const TextMessage& message, const types::PaymentAddress& recipient,
                               std::uint64_t keep_secs, const std::optional<TextPair>& pair) {
    KOV_TRY(check_message_text(message.text, message.attachment != nullptr));
    if (keep_secs == 0) return fail("keep time is missing");
    if (recipient.hqc_ek.empty()) return fail("address has no code-based lock");

    const auto bind = platform::random_array<sizeof(types::TextBind)>();
    const auto drop_token = platform::random_array<sizeof(types::DropToken)>();
    const MediaKind media = message.attachment ? media_of(*message.attachment) : MediaKind::Text;
    const SecretBytes container = KOV_TRY(write_text_container(message, drop_token, pair));
    auto sealed = KOV_TRY(prefixed(encrypt_to(recipient, text_binding(bind, media), container), "text seal"));

    types::SealedText text{.bind = bind,
                           .enc = {sealed.epk, sealed.nonce, std::move(sealed.ciphertext)},
                           .expires_at = keep_secs,
                           .drop_commit = types::text_drop_id(drop_token, bind),
                           .fee_cm = {},
                           .media = media};
    types::stamp_sealed_text(text);
    return OutgoingText{std::move(text), drop_token};
}

Result<std::vector<OutgoingText>> seal_text_pair(const TextMessage& message, const types::PaymentAddress& recipient,
                                                 const types::PaymentAddress& own, std::uint64_t keep_secs) {
    std::vector<OutgoingText> copies;
    copies.push_back(KOV_TRY(seal_text(message, recipient, keep_secs)));
    const TextPair pair{copies.front().text.bind, copies.front().drop_token};
    copies.push_back(KOV_TRY(seal_text(message, own, keep_secs, pair)));
    return copies;
}

Result<types::SealedText> make_decoy_text(const types::SealedText& model) {
    const types::PaymentAddress nobody = payment_address_of(throwaway_wallet_keys());
    const std::string address = types::encode_payment_address(nobody);
    const std::optional<Attachment> attachment = decoy_attachment(model.media);
    const TextMessage message{.return_address = address,
                              .to_address = address,
                              .text = attachment ? "" : "x",
                              .attachment = attachment ? &*attachment : nullptr,
                              .caps = DECOY_CAPS};
    OutgoingText decoy = KOV_TRY(seal_text(message, nobody, std::max<std::uint64_t>(model.expires_at, 1)));
    decoy.text.keep_secs = model.keep_secs;
    if (std::exchange(decoy.text.expires_at, model.expires_at) != model.expires_at) {
        types::stamp_sealed_text(decoy.text);
    }
    return std::move(decoy.text);
}

std::optional<OpenedText> open_sealed_text(const WalletKeyMaterial& material, const types::SealedText& text) {
    return types::check_text_stamp(text) ? open_stamped_text(material, text) : std::nullopt;
}

std::optional<OpenedText> open_stamped_text(const WalletKeyMaterial& material, const types::SealedText& text) {
    const auto container = decrypt(material, text);
    auto opened = container ? parse_text_container(*container) : std::nullopt;
    if (!opened || types::text_drop_id(opened->drop_token, text.bind) != text.drop_commit) return std::nullopt;
    return opened;
}

}  // namespace kov::wallet
