#pragma once

#include <string_view>
#include <vector>

#include "net/link_identity.h"
#include "net/link_pins.h"
#include "types/enums.h"

namespace kov::net {

/// Who may open a link. An empty list admits everyone, unless it is closed.
struct LinkAllowList {
    std::vector<LinkId> ids{};
    bool closed = false;
};

bool is_link_allowed(const LinkAllowList& list, const LinkId& id);

/// A node's side of all its links. Only `pins` ever changes, so any number of threads may share one.
///
/// The program has one, link_context(), which the functions of this library use unless they are given another.
struct LinkContext {
    LinkIdentity identity = random_link_identity();
    types::ChainNet net = types::ChainNet::Lab;
    /// From "link-allow.json"; never closed.
    LinkAllowList allow{};
    LinkPins pins{};
};

/// The first bytes of a link, which keep the nodes of different networks apart.
std::string_view link_magic(types::ChainNet net);

Result<LinkContext> load_link_context(const Path& data);

/// Makes the folder's context the process's. Does nothing once the process has one.
Result<void> init_link_context(const Path& data);
/// Lasts until the process ends. A process that has opened no folder gets a passing identity on the lab network.
LinkContext& link_context();

}  // namespace kov::net
