#include "platform/cpu.h"

#include <atomic>

#include "base/panic.h"

namespace kov::platform {
namespace {

Isa widest_isa() {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
                      __builtin_cpu_supports("pclmul");
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    return !avx2 ? Isa::baseline : !avx512 ? Isa::avx2 : Isa::avx512;
}

std::atomic<Isa>& active() {
    static std::atomic<Isa> isa = widest_isa();
    return isa;
}

}  // namespace

std::string_view isa_name(Isa isa) {
    return isa == Isa::avx512 ? "AVX-512" : isa == Isa::avx2 ? "AVX2" : "baseline";
}

std::vector<Isa> supported_isas() {
    std::vector<Isa> isas = {Isa::baseline, Isa::avx2, Isa::avx512};
    std::erase_if(isas, [](Isa isa) { return isa > widest_isa(); });
    return isas;
}

Isa active_isa() {
    return active().load(std::memory_order_relaxed);
}

ScopedIsa::ScopedIsa(Isa isa) : previous_(active_isa()) {
    ensure(isa <= widest_isa(), "this machine lacks that instruction set");
    active() = isa;
}

ScopedIsa::~ScopedIsa() {
    active() = previous_;
}

}  // namespace kov::platform
