#pragma once

#include <cstdint>
#include <utility>

namespace kov::platform {

/// Owns one descriptor, handle or socket of the operating system.
class Handle {
public:
    using Value = intptr_t;
    using Close = void (*)(Value) noexcept;

    Handle(Value value, Close close) : value_(value), close_(close) {}
    Handle(Handle&& other) noexcept : value_(other.value_), close_(std::exchange(other.close_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        Handle taken(std::move(other));
        std::swap(value_, taken.value_);
        std::swap(close_, taken.close_);
        return *this;
    }
    ~Handle() {
        if (close_ != nullptr) close_(value_);
    }

    Value get() const { return value_; }

private:
    Value value_;
    Close close_;
};

}  // namespace kov::platform
