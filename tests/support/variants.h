#pragma once

#include <gtest/gtest.h>

#include "platform/cpu.h"

namespace kov::test {

/// Runs the body once with the kernels of each instruction set that this machine has.
template <class Body>
void for_each_isa(const Body& body) {
    for (const platform::Isa isa : platform::supported_isas()) {
        SCOPED_TRACE(platform::isa_name(isa));
        const platform::ScopedIsa scoped(isa);
        body();
    }
}

}  // namespace kov::test
