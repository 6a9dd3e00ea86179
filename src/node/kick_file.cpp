#include "node/kick_file.h"

#include "platform/file.h"

namespace kov::node {
namespace {

constexpr std::string_view KICK_FILE = "kick";

}  // namespace

bool kick_file_present(const Path& data) {
    return platform::path_exists(data / KICK_FILE);
}

bool take_kick_file(const Path& data) {
    if (!kick_file_present(data)) return false;
    ignore_failure(platform::remove_file(data / KICK_FILE));
    return true;
}

}  // namespace kov::node
