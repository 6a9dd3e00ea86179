#include "proof/field/kernels.h"

namespace kov::proof {

const FieldKernels& field_kernels(std::size_t n) {
    constexpr std::size_t TWO_WIDEST_VECTORS = 16;
    return n < TWO_WIDEST_VECTORS ? baseline::FIELD_KERNELS : KOV_FOR_ACTIVE_ISA(FIELD_KERNELS);
}

}  // namespace kov::proof
