#pragma once

#include <cerrno>

#include "platform/handle.h"
#include "platform/io_error.h"
#include "platform/native.h"

namespace kov::platform::native {

std::unexpected<IoError> error_from_errno(int number);

/// Makes a call that returns -1 on failure, again for as long as a signal interrupts it.
template <class Call>
auto system_call(Call call) -> IoResult<decltype(call())> {
    for (;;) {
        const auto returned = call();
        if (returned != -1) return returned;
        if (errno != EINTR) return last_error();
    }
}

/// The same, for a call that returns nothing of use.
template <class Call>
IoResult<void> system_action(Call call) {
    KOV_TRY(system_call(call));
    return {};
}

Handle own_descriptor(int descriptor);

inline int descriptor(const Handle& handle) {
    return static_cast<int>(handle.get());
}

}  // namespace kov::platform::native
