#pragma once

#include <chrono>
#include <utility>

#include "platform/socket.h"
#include "support/results.h"

namespace kov::fuzz {

/// Far above what anything here takes on a busy machine.
inline constexpr std::chrono::seconds PATIENCE{60};

inline platform::TcpListener& loopback_listener() {
    static platform::TcpListener listener = test::must(platform::TcpListener::bind("127.0.0.1:0"));
    return listener;
}

inline platform::TcpStream accept_one() {
    return test::must(loopback_listener().accept(PATIENCE)).value();
}

struct Connection {
    platform::TcpStream caller =
        test::must(platform::TcpStream::connect(loopback_listener().local_address(), PATIENCE));
    platform::TcpStream called = accept_one();
};

}  // namespace kov::fuzz
