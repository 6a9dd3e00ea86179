#include "net/list_message.h"

#include "net/link.h"

namespace kov::net {
namespace {

constexpr std::string_view CLOSING = "]}";

}  // namespace

ListMessage::ListMessage(const PeerMsg& empty) : text_(peer_msg_to_json(empty)), empty_size_(text_.size()) {
    ensure(text_.ends_with("[]}"), "the message does not end in an empty list");
}

ListMessage::Fit ListMessage::add_json(std::string_view element) {
    const std::string_view separator = count_ == 0 ? "" : ",";
    if (empty_size_ + element.size() > MAX_LINK_MESSAGE_BYTES) return Fit::TooLarge;
    if (text_.size() + separator.size() + element.size() > MAX_LINK_MESSAGE_BYTES) return Fit::Full;
    text_.resize(text_.size() - CLOSING.size());
    text_.append(separator).append(element).append(CLOSING);
    ++count_;
    return Fit::Added;
}

}  // namespace kov::net
