#pragma once

#include <optional>

#include "base/bytes.h"
#include "base/id.h"
#include "base/result.h"
#include "crypto/xwing.h"
#include "platform/path.h"

namespace kov::net {

/// What peers know a node by: a digest of its identity's public key.
using LinkId = Id<struct LinkIdTag>;

/// The long-lived X-Wing key with which a node proves who it is on every link.
struct LinkIdentity {
    crypto::XWingKeyMaterial key;
    crypto::XWingPublicKey public_key;
    LinkId id;
    /// Set, to the reason, when the folder's own key did not open. This one then lasts only as long as the process.
    std::optional<Error> stand_in_reason{};
};

LinkId link_id_of_key(ByteView public_key);

Result<LinkIdentity> link_identity_from_key(ByteView seed);
/// One that is stored nowhere.
LinkIdentity random_link_identity();
/// The identity of a data folder, which gets one if it has none.
Result<LinkIdentity> open_or_create_link_identity(const Path& data);

/// Fails for a stand-in. Whatever listens, or shows the id for others to pin, asks this first.
Result<void> require_lasting_identity(const LinkIdentity& identity);

}  // namespace kov::net
