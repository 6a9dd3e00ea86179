#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/secret.h"
#include "types/sealed_text.h"
#include "wallet/text/attachment.h"

/// The plaintext inside a sealed text: "KOVTEXT", a version digit, and fields of fixed size, so that its length tells
/// only the kind of message. docs/formats.md has the layouts.
namespace kov::wallet {

inline constexpr std::size_t MAX_TEXT_BYTES = 16'384;

/// All zero stands for no group.
using GroupId = ByteArray<32>;
/// The secret of a new chat session, then its starter's ratchet key.
using SessionInvite = Secret<64>;
/// In a sender's own copy, the drop that deletes the receiver's.
using TextPair = types::TextDrop;

/// What all copies of a message share. It owns none of its texts.
struct TextMessage {
    std::string_view return_address;
    std::string_view to_address{};
    std::string_view text{};
    const Attachment* attachment = nullptr;
    /// An attachment is padded to the cap of its class.
    SizeCaps caps{};
    /// A video cannot carry it.
    GroupId group_id{};
    std::optional<SessionInvite> invite{};
    /// Without it, a bare text takes the shorter layout that cannot name a pair.
    bool has_pair_block = true;
};

/// A container as read. Nothing but the sender's word stands behind any of it, `return_address` included.
struct OpenedText {
    std::string return_address;
    std::string to_address;
    std::string text;
    /// Also a file that is a JPEG.
    Bytes picture;
    Bytes video;
    Bytes file;
    std::string file_name;
    std::string reply_quote;
    types::DropToken drop_token{};
    GroupId group_id{};
    types::TextBind reply_bind{};
    std::optional<SessionInvite> invite;
    std::optional<TextPair> pair;
};

/// Refuses a text that is too long, holds a control character, or is empty with nothing attached.
Result<void> check_message_text(std::string_view text, bool has_attachment);

/// Checks the attachment and picks the version, 4 to 9, by the content. The text must have passed check_message_text().
Result<SecretBytes> write_text_container(const TextMessage& message, const types::DropToken& drop_token,
                                         const std::optional<TextPair>& pair);

/// Reads versions 1 to 9. Nothing when any length, flag, address, text or attachment breaks the rules.
std::optional<OpenedText> parse_text_container(ByteView container);

}  // namespace kov::wallet
