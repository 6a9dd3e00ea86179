#include "crypto/argon2.h"

#include <fmt/format.h>
#include <sodium.h>

namespace kov::crypto {
namespace {

constexpr size_t MEMORY_KIB = 65'536;
constexpr unsigned PASSES = 3;

/// The only number of lanes that the library offers.
constexpr unsigned LANES = 1;

}  // namespace

Result<Secret<32>> argon2id(ByteView password, const Argon2Salt& salt) {
    Secret<32> key;
    const char* const text = password.empty() ? "" : reinterpret_cast<const char*>(password.data());
    if (crypto_pwhash_argon2id(key.data(), key.size(), text, password.size(), salt.data(), PASSES, MEMORY_KIB * 1024,
                               crypto_pwhash_argon2id_ALG_ARGON2ID13) != 0) {
        return fail("argon2: out of memory");
    }
    return key;
}

std::string argon2_kdf_label() {
    return fmt::format("argon2id_m{}_t{}_p{}", MEMORY_KIB, PASSES, LANES);
}

}  // namespace kov::crypto
