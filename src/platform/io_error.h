#pragma once

#include "base/result.h"

namespace kov::platform {

/// A failure of a file or socket. Its message is the operating system's own text, and names no path or address.
class IoError : public Error {
public:
    enum class Kind { not_found, already_exists, timed_out, end_of_stream, other };

    IoError(Kind kind, std::string message) : Error(std::move(message)), kind_(kind) {}

    Kind kind() const { return kind_; }
    bool not_found() const { return kind_ == Kind::not_found; }
    bool already_exists() const { return kind_ == Kind::already_exists; }
    bool timed_out() const { return kind_ == Kind::timed_out; }

private:
    Kind kind_;
};

template <class T>
using IoResult = Result<T, IoError>;

}  // namespace kov::platform
