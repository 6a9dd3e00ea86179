#include "node/node_error.h"

namespace kov::node {

Error consensus_error(std::string_view reason) {
    return Error(fmt::format("consensus: {}", reason));
}

Error text_error(std::string_view reason) {
    return Error(fmt::format("text rejected: {}", reason));
}

}  // namespace kov::node
