#include "base/json/json.h"
#include "base/parallel.h"
#include "harness.h"
#include "net/mix/directory.h"
#include "net/mix/hop_service.h"
#include "platform/random.h"
#include "platform/whole_file.h"
#include "support/mix_samples.h"
#include "support/results.h"
#include "support/temp_folder.h"

namespace kov::bench {
namespace {

using net::MixPacket;
using test::must;

constexpr UnixTime NOW = 1'700'000'000;
constexpr uint64_t HOUR = 3'600;
constexpr uint64_t PUBLICATION_SECONDS = 30;
constexpr uint64_t COVER_PER_SECOND = 4;
constexpr size_t ROUNDS = 41;
constexpr size_t PACKETS_PER_ROUND = 25;

/// The tables of the replay memory, and an eighth more.
constexpr double REPLAY_MEMORY_BOUND = 36 << 20;

const Probe TAGS("tags", [](const std::vector<std::string>& arguments) {
    return seconds_once([&] {
        const uint64_t count = std::stoull(arguments.at(0));
        if (count == 0) return;
        net::ReplayMemory memory;
        for (uint64_t number = 0; number < count; ++number) {
            Bytes32 tag{};
            copy_bytes(tag, le_bytes(number));
            ensure(memory.insert(tag), "a fresh tag was refused");
        }
    });
});

/// The median seconds of a call of each. They take turns, so that both meet the same machine.
std::pair<double, double> race(const Action& first, const Action& second) {
    const auto round = [](const Action& action) {
        const double seconds = seconds_once([&] {
            for (size_t call = 0; call < PACKETS_PER_ROUND; ++call) action();
        });
        return seconds / PACKETS_PER_ROUND;
    };
    std::vector<double> firsts, seconds;
    for (size_t turn = 0; turn < ROUNDS; ++turn) {
        firsts.push_back(round(first));
        seconds.push_back(round(second));
    }
    std::ranges::sort(firsts);
    std::ranges::sort(seconds);
    return {firsts[ROUNDS / 2], seconds[ROUNDS / 2]};
}

/// The calls that no hop can do without, on a packet's bytes.
void bare_cryptography(const crypto::XWingKeyMaterial& hop_key, MixPacket packet) {
    const ByteView ciphertext = ByteView(packet).first(crypto::XWING_CIPHERTEXT_BYTES);
    const ByteSpan right = ByteSpan(packet).last(net::MIX_CELL_BYTES - 32);
    const auto tag = crypto::sha256(ciphertext);
    Secret<32> key = crypto::hmac_sha256(tag, must(crypto::xwing_decapsulate(ciphertext, hop_key)));
    for (int derived = 0; derived < 6; ++derived) key = crypto::hkdf_sha256_expand_block(key, tag);
    DoNotOptimize(crypto::aead_seal(key, crypto::ChaChaNonce{}, {}, right.first(72)));
    for (int half = 0; half < 2; ++half) crypto::chacha20_xor(crypto::hmac_sha256(key, right), {}, right);
    crypto::chacha20_xor(key, {}, ByteSpan(packet).first(net::MIX_HEADER_BYTES));
    DoNotOptimize(packet);
}

void bench_one_packet() {
    const net::MixRoute route = test::mix_route();
    std::vector<MixPacket> packets(ROUNDS * PACKETS_PER_ROUND);
    for (MixPacket& packet : packets) packet = must(net::build_mix_packet(route, {}, net::make_cover_cell()));

    const net::MixKeyRing ring = test::mix_ring(1);
    net::MixRelay relay(ring);
    net::MixDelayQueue queue;
    size_t next = 0;
    const auto [handled, bare] = race(
        [&] {
            queue.schedule_mix_packet(std::get<net::mix_step::Forward>(must(relay.process(packets[next++]))));
            DoNotOptimize(queue.take_due({}));
        },
        [&] { bare_cryptography(ring.keys.front(), packets.front()); });
    report_at_most("one packet at a hop / its bare cryptography", handled, bare, 1.5);
}

void fill_directory(const Path& data, size_t count) {
    net::MixDirectory directory{std::vector<net::MixHopAd>(count)};
    parallel_for(count, [&](size_t key) {
        directory.hops[key] = test::mix_ad({.key = static_cast<uint32_t>(key), .until = NOW + 2 * HOUR});
    });
    must(platform::write_file_atomic(net::mix_directory_path(data), json::to_pretty(directory)));
}

/// Half a minute of a hop's cover: the directory changes once, and is followed before each packet.
void cover_between_publications(net::MixRoutePicker& routes, const Path& data, UnixTime start) {
    std::filesystem::last_write_time(net::mix_directory_path(data), std::chrono::file_clock::now());
    for (uint64_t turn = 0; turn < PUBLICATION_SECONDS * COVER_PER_SECOND; ++turn) {
        const UnixTime now = start + turn / COVER_PER_SECOND;
        must(routes.follow_directory(now));
        DoNotOptimize(must(net::make_hop_cover(routes, "", now)));
    }
}

void bench_cover() {
    const test::TempFolder few, many;
    fill_directory(few.path(), 3);
    fill_directory(many.path(), 1'000);
    const auto load = [&] { DoNotOptimize(must(net::load_mix_directory(many.path(), NOW))); };
    const double first_load = seconds_once(load);
    report("load 1,000 advertisements again / the first time", seconds_per_call(load, 3), first_load);

    // Other cores must not hide what the readings cost.
    const WorkerLimit one_thread(1);
    net::MixRoutePicker of_few(few.path()), of_many(many.path());
    double with_few = 0, with_many = 0;
    for (UnixTime start = NOW; start < NOW + HOUR; start += PUBLICATION_SECONDS) {
        with_few += seconds_once([&] { cover_between_publications(of_few, few.path(), start); });
        with_many += seconds_once([&] { cover_between_publications(of_many, many.path(), start); });
    }
    const double packets = HOUR * COVER_PER_SECOND;
    report_at_most("cover packet over an hour, readings included: 1,000 ads / 3", with_many / packets,
                   with_few / packets, 2);
}

void bench_replay_memory() {
    const double grown = peak_memory_of_probe("tags", {"10000000"}) - peak_memory_of_probe("tags", {"0"});
    report_at_most("memory for ten million tags / its stated bound", grown, REPLAY_MEMORY_BOUND, 1, Unit::bytes);
}

}  // namespace

void run_group() {
    bench_replay_memory();
    bench_one_packet();
    bench_cover();
}

}  // namespace kov::bench
