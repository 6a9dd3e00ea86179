#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "platform/path.h"
#include "types/enums.h"

/// "chain-net.json" binds a data folder to one network for good, so that two chains never mix in it.
namespace kov::types {

/// Reads a name as a user types it: in any case, and with the other names "local" and "public-testnet".
Result<ChainNet> parse_chain_net_name(std::string_view text);

/// Creates the folder and binds it to `net`, or checks the binding that it has. A folder that holds a chain from
/// before there were bindings is a lab folder. A failure writes nothing.
Result<ChainNet> ensure_chain_net(const Path& data, ChainNet net);

Result<ChainNet> read_chain_net(const Path& data);

/// The network of the chain that the folder holds: the one it is bound to, lab when that cannot be read or for a chain
/// from before there were bindings, and none for a folder that holds no chain yet.
std::optional<ChainNet> held_chain_net(const Path& data);

}  // namespace kov::types
