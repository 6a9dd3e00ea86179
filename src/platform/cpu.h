#pragma once

#include <string_view>
#include <vector>

// One binary serves every x86-64 machine. A file named *.kernel.cpp is compiled once for each instruction set, with
// KOV_ISA naming it, and keeps all its code in a namespace of that name. It exports a table of functions:
//
//   // sum_kernels.h, in namespace kov::x
//   struct SumKernels { uint64_t (*sum)(const uint64_t*, size_t); };
//   KOV_DECLARE_FOR_EACH_ISA(const SumKernels SUM_KERNELS);
//   // sum.kernel.cpp, in namespace kov::x::KOV_ISA
//   const SumKernels SUM_KERNELS = {sum};
//   // any other file
//   KOV_FOR_ACTIVE_ISA(SUM_KERNELS).sum(words, count);
//
// The linker keeps one copy of each inline function, which must never be a wide one. So kernels allocate nothing, start
// no loops of threads and need no start-up code; tools/check_layers.py looks for what they share with other files.

namespace kov::platform {

enum class Isa {
    baseline,  ///< SSE2
    avx2,      ///< with BMI1, BMI2, POPCNT and PCLMULQDQ
    avx512,    ///< F, VL, BW and DQ, with all of avx2
};

std::string_view isa_name(Isa isa);

/// The instruction sets that this machine runs, narrowest first.
std::vector<Isa> supported_isas();

/// The one that kernels are picked for: the widest supported, unless a ScopedIsa says otherwise.
Isa active_isa();

/// Makes the whole process use another supported instruction set, so that tests and benchmarks can compare them.
class ScopedIsa {
public:
    explicit ScopedIsa(Isa isa);
    ~ScopedIsa();
    ScopedIsa(const ScopedIsa&) = delete;
    ScopedIsa& operator=(const ScopedIsa&) = delete;

private:
    Isa previous_;
};

template <class T>
const T& for_active_isa(const T& baseline, const T& avx2, const T& avx512) {
    const Isa isa = active_isa();
    return isa == Isa::avx512 ? avx512 : isa == Isa::avx2 ? avx2 : baseline;
}

}  // namespace kov::platform

#define KOV_DECLARE_FOR_EACH_ISA(...) \
    namespace baseline {              \
    extern __VA_ARGS__;               \
    }                                 \
    namespace avx2 {                  \
    extern __VA_ARGS__;               \
    }                                 \
    namespace avx512 {                \
    extern __VA_ARGS__;               \
    }                                 \
    static_assert(true)

#define KOV_FOR_ACTIVE_ISA(name) ::kov::platform::for_active_isa(baseline::name, avx2::name, avx512::name)
