#include "crypto/constant_time.h"

namespace kov::crypto {

// Alone in its object file, so that the linker leaves it out of a program that brings its own definition.
void declare_public(void* /*data*/, size_t /*size*/) {}

}  // namespace kov::crypto
