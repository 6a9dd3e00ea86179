#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/bytes.h"
#include "base/secret.h"

/// Building blocks for code whose branches and addresses must not depend on a secret.
namespace kov::crypto {

/// Returns `value` while hiding it from the optimiser, which could otherwise turn a mask back into a branch.
template <std::integral T>
T opaque(T value) {
    asm("" : "+r"(value));
    return value;
}

/// All ones when `value` is zero, else zero.
inline uint32_t mask_if_zero(uint32_t value) {
    return opaque(static_cast<uint32_t>((uint64_t{value} - 1) >> 32));
}

/// All ones when a < b, else zero.
inline uint32_t mask_if_less(uint32_t a, uint32_t b) {
    return opaque(static_cast<uint32_t>((uint64_t{a} - b) >> 32));
}

/// All ones when the two strings hold the same bytes, else zero. They must be of one length.
uint32_t mask_if_equal(ByteView a, ByteView b);

/// `if_set` under a mask of all ones, `if_clear` under a mask of zero.
template <std::unsigned_integral T>
    requires(sizeof(T) <= sizeof(uint32_t))
T select(uint32_t mask, T if_set, T if_clear) {
    return static_cast<T>(if_clear ^ (mask & (if_set ^ if_clear)));
}

/// Copies `source` over `target` under a mask of all ones, and leaves it under a mask of zero. One length for both.
void copy_if(uint32_t mask, ByteSpan target, ByteView source);

/// States that these bytes, though computed from a secret, are public from here on. It does nothing in the program;
/// the constant-time check links its own definition, which stops tracking them.
void declare_public(void* data, size_t size);

template <class T>
    requires std::is_trivially_copyable_v<T>
[[nodiscard]] T made_public(T value) {
    declare_public(&value, sizeof value);
    return value;
}

/// Runs `work`, then zeroes the `BYTES` of stack below the caller, which must cover all that `work` used. Unlike
/// wiping named variables, this also reaches the temporaries and spilled registers of arithmetic on secrets.
template <size_t BYTES, class Work>
auto with_stack_wiped(const Work& work) {
    struct Frames {
        [[gnu::noinline]] static auto run(const Work& callee) { return callee(); }
        [[gnu::noinline]] ~Frames() {
            std::array<uint8_t, BYTES> used;
            wipe(used);
        }
    };
    const Frames frames;
    return Frames::run(work);
}

}  // namespace kov::crypto
