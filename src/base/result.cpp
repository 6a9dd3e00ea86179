#include "base/result.h"

namespace kov {

Error Error::context(std::string message) const {
    Error outer(std::move(message));
    outer.causes_.push_back(message_);
    outer.causes_.insert(outer.causes_.end(), causes_.begin(), causes_.end());
    return outer;
}

std::string Error::report() const {
    if (causes_.empty()) return message_;
    std::string text = message_ + "\n\nCaused by:";
    if (causes_.size() == 1) return text + "\n    " + causes_.front();
    for (size_t i = 0; i < causes_.size(); ++i) text += fmt::format("\n{:>5}: {}", i, causes_[i]);
    return text;
}

}  // namespace kov
