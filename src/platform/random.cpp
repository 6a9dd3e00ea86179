#include "platform/random.h"

#include "platform/native.h"

namespace kov::platform {
namespace {

class SystemRandom final : public RandomSource {
public:
    Result<void> fill(ByteSpan out) override {
        while (!out.empty()) {
            const auto got = native::draw_random(out);
            if (!got) return fail("random source failed");
            out = out.subspan(*got);
        }
        return {};
    }
};

}  // namespace

RandomSource& system_random() {
    static SystemRandom source;
    return source;
}

void random_fill(ByteSpan out) {
    if (const auto filled = system_random().fill(out); !filled) panic(filled.error().message());
}

uint64_t random_below(uint64_t bound) {
    ensure(bound != 0, "no number is below zero");
    // Words below 2^64 mod bound would make the small results likelier.
    const uint64_t biased = -bound % bound;
    for (;;) {
        const auto word = load_le<uint64_t>(random_array<sizeof(uint64_t)>());
        if (word >= biased) return word % bound;
    }
}

}  // namespace kov::platform
