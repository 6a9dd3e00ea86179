#pragma once

#include <atomic>
#include <mutex>

#include "hash/keccak.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace kov::test {

/// A clock that moves only when it is set, or slept on.
class FakeClock final : public platform::Clock {
public:
    explicit FakeClock(UnixTime start) { set(start); }

    UnixTime now() const override { return milliseconds_ / 1000; }
    void sleep(std::chrono::milliseconds duration) const override { milliseconds_ += duration.count(); }

    void set(UnixTime time) { milliseconds_ = time * 1000; }
    void advance(uint64_t seconds) { milliseconds_ += seconds * 1000; }

private:
    mutable std::atomic<uint64_t> milliseconds_;
};

/// The same bytes for the same seed: SHAKE128 of its eight bytes.
class SeededRandom final : public platform::RandomSource {
public:
    explicit SeededRandom(uint64_t seed) { stream_.absorb(le_bytes(seed)); }

    Result<void> fill(ByteSpan out) override {
        const std::lock_guard lock(mutex_);
        stream_.squeeze(out);
        return {};
    }

    Bytes bytes(size_t count) {
        Bytes out(count);
        ignore_failure(fill(out));
        return out;
    }

private:
    std::mutex mutex_;
    hash::Sponge stream_{hash::SHAKE128};
};

}  // namespace kov::test
