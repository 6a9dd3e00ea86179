#pragma once

#include <string>

#include "base/json/json.h"
#include "net/peer_msg.h"

namespace kov::net {

/// Writes a message whose only field is a list, and never lets it outgrow a link message.
class ListMessage {
public:
    enum class Fit : uint8_t {
        Added,
        /// It would fit a message that held less.
        Full,
        /// It cannot travel at all.
        TooLarge,
    };

    /// `empty` names the kind of message.
    explicit ListMessage(const PeerMsg& empty);

    template <class T>
    Fit add(const T& element) {
        return add_json(json::to_compact(element));
    }

    size_t count() const { return count_; }
    /// The whole message, ready to be sent.
    const std::string& text() const& { return text_; }
    std::string text() && { return std::move(text_); }

private:
    Fit add_json(std::string_view element);

    std::string text_;
    size_t empty_size_;
    size_t count_ = 0;
};

}  // namespace kov::net
