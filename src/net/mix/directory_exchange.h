#pragma once

#include <string>
#include <string_view>

#include "net/link_context.h"
#include "net/peer_msg.h"

/// How the directory travels between nodes.
namespace kov::net {

/// The answer to GetMixDir, written: the folder's advertisements from the front, as many as fit a link message. A
/// directory that does not load counts as empty.
std::string mix_directory_message(const Path& data);

/// Takes in a directory that a peer sent unasked. Nobody waits for the outcome, so there is none.
void accept_mix_directory(const Path& data, msg::MixDir directory);

/// Merges the peer's directory into the folder's, and gives the number of hops that it then holds. When the peer
/// answers with anything else, it gives 0 and changes nothing.
Result<size_t> pull_mix_directory_from_peer(std::string_view address, const Path& data,
                                            LinkContext& context = link_context());

}  // namespace kov::net
