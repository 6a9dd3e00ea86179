#include "platform/host.h"

#include "platform/whole_file.h"

namespace kov::platform {

Bytes machine_identity() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        if (auto content = read_file(path)) return *std::move(content);
    }
    return {};
}

}  // namespace kov::platform
