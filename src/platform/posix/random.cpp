#include "platform/random.h"

#include <sys/random.h>

#include "platform/posix/system_call.h"

namespace kov::platform {
namespace {

class SystemRandom final : public RandomSource {
public:
    Result<void> fill(ByteSpan out) override {
        while (!out.empty()) {
            const auto got = native::system_call([&] { return ::getrandom(out.data(), out.size(), 0); });
            if (!got) return fail("random source failed");
            out = out.subspan(static_cast<size_t>(*got));
        }
        return {};
    }
};

}  // namespace

RandomSource& system_random() {
    static SystemRandom source;
    return source;
}

}  // namespace kov::platform
