#include "vault/session.h"

#include <map>
#include <mutex>

namespace kov::vault {
namespace {

struct Session {
    std::mutex mutex;
    std::optional<SecretText> password;
    std::map<crypto::Argon2Salt, Secret<32>> stretched;
};

Session& session() {
    static Session instance;
    return instance;
}

}  // namespace

void set_session_app_password(const std::optional<SecretText>& password) {
    const std::lock_guard lock(session().mutex);
    session().password = password;
    session().stretched.clear();
}

std::optional<SecretText> session_app_password() {
    const std::lock_guard lock(session().mutex);
    return session().password;
}

Result<Secret<32>> stretch_app_password(const SecretText& password, const crypto::Argon2Salt& salt) {
    // Held while stretching, so that threads which want one key share one run and one 64 MiB.
    const std::lock_guard lock(session().mutex);
    if (session().password != password) return crypto::argon2id(password.bytes(), salt);

    auto& stretched = session().stretched;
    if (const auto known = stretched.find(salt); known != stretched.end()) return known->second;
    Secret<32> key = KOV_TRY(crypto::argon2id(password.bytes(), salt));
    stretched.emplace(salt, key);
    return key;
}

}  // namespace kov::vault
