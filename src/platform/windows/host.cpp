#include "platform/host.h"

#include <windows.h>

#include <wincrypt.h>

#include "base/scope_exit.h"
#include "base/utf8.h"
#include "platform/process.h"

namespace kov::platform {
namespace {

/// The calls take their inputs as mutable blobs, but only read them.
DATA_BLOB input_blob(ByteView bytes) {
    return {static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(bytes.data())};
}

/// Runs either direction of the service, which differ only in the type of an argument that is null here.
template <class Output, class Call>
std::optional<Output> transform(Call call, ByteView input, ByteView entropy) {
    DATA_BLOB in = input_blob(input);
    DATA_BLOB extra = input_blob(entropy);
    DATA_BLOB out{};
    if (!call(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return std::nullopt;
    const ScopeExit release([&] {
        wipe_memory(out.pbData, out.cbData);
        LocalFree(out.pbData);
    });
    return Output(out.pbData, out.pbData + out.cbData);
}

class DataProtection final : public UserProtection {
public:
    std::optional<Bytes> protect(ByteView secret, ByteView entropy) const override {
        return transform<Bytes>(CryptProtectData, secret, entropy);
    }
    std::optional<SecretBytes> unprotect(ByteView blob, ByteView entropy) const override {
        return transform<SecretBytes>(CryptUnprotectData, blob, entropy);
    }
};

}  // namespace

Bytes account_identity() {
    Bytes identity;
    for (const char* name : {"COMPUTERNAME", "HOSTNAME", "USERNAME", "USER", "LOGNAME"}) {
        const auto value = environment_variable(name);
        if (value && is_utf8(*value)) append(identity, bytes_of(*value));
    }
    return identity;
}

const UserProtection* system_user_protection() {
    static const DataProtection service;
    return &service;
}

}  // namespace kov::platform
