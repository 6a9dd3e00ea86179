#include "node/store/persist_error.h"

namespace kov::node {

Error io_error(std::string_view text) {
    return Error(fmt::format("io: {}", text));
}

bool is_io_error(const Error& error) {
    return error.message().starts_with("io: ");
}

Error format_error(std::string_view text) {
    return Error(fmt::format("json: {}", text));
}

}  // namespace kov::node
