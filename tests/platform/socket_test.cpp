#include "platform/socket.h"

#include <gtest/gtest.h>

#include "base/thread.h"
#include "support/data.h"
#include "support/results.h"

namespace kov::platform {
namespace {

using namespace std::chrono_literals;
using test::must;

constexpr auto PATIENCE = 60s;

struct Connection {
    TcpListener listener = must(TcpListener::bind("127.0.0.1:0"));
    TcpStream client = must(TcpStream::connect(listener.local_address().text(), PATIENCE));
    TcpStream server = must(listener.accept(PATIENCE)).value();
};

TEST(SocketAddress, ReadsLiteralsOnly) {
    for (const char* text : {"127.9.0.1:80", "[::1]:65535"}) {
        EXPECT_EQ(SocketAddress::parse(text).value().text(), text);
        EXPECT_TRUE(SocketAddress::parse(text).value().is_loopback());
    }
    EXPECT_FALSE(SocketAddress::parse("[::]:1").value().is_loopback());
    for (const char* bad : {"", "127.0.0.1", "localhost:1", "::1:1", "1.2.3:4", "1.2.3.4:65536", "[1.2.3.4]:1"}) {
        EXPECT_FALSE(SocketAddress::parse(bad)) << bad;
    }
}

TEST(TcpStream, CarriesMoreThanItsBuffersHoldAndShowsTheEnd) {
    Connection connection;
    const Bytes sent = test::counting_bytes(20'000'000);
    const auto writer = must(start_thread([&](const std::stop_token&) {
        must(connection.client.write_all(sent));
        connection.client.shut_down();
    }));
    Bytes got(sent.size());
    must(connection.server.read_exact(got));
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(connection.server.read_exact(got).error().kind(), IoError::Kind::end_of_stream);
}

TEST(TcpStream, TimesOutInSilenceAndAtItsDeadlineEvenWithBytesWaiting) {
    Connection connection;
    ByteArray<1> byte{};
    connection.server.set_read_timeout(20ms);
    EXPECT_TRUE(connection.server.read_exact(byte).error().timed_out());
    must(connection.client.write_all(byte));
    connection.server.set_deadline(std::chrono::steady_clock::now());
    EXPECT_TRUE(connection.server.read_exact(byte).error().timed_out());
}

TEST(TcpListener, APortInUseCannotBeBoundAndAClosedOneRefuses) {
    std::optional listener = must(TcpListener::bind("127.0.0.1:0"));
    const SocketAddress address = listener->local_address();
    EXPECT_FALSE(TcpListener::bind(address.text()));
    EXPECT_FALSE(must(listener->accept(1ms)));
    listener.reset();
    EXPECT_FALSE(TcpStream::connect(address, PATIENCE).error().timed_out());
}

}  // namespace
}  // namespace kov::platform
