#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "net/link_context.h"
#include "node/chain_store_api.h"

/// Both ends of the way that sealed texts take through the mix, beside their push to a seed.
namespace kov::net {

/// Sends the texts as one message over a route from the folder's directory, and waits until that is done. It is a
/// second way only, so it gives up quietly: without texts, with too many for one message, or without a route.
/// `report` gets one line for the user once the sending begins.
void mix_send_sealed_texts(const Path& data, std::span<const types::SealedText> texts,
                           const std::function<void(std::string_view line)>& report,
                           LinkContext& context = link_context());

/// Offers the store the sealed texts of a message that ended at this hop, and acts on nothing else. Gives one line for
/// the operator, which repeats nothing of the message.
std::string mix_exit_hop_deliver(node::ChainStoreApi& store, ByteView message);

}  // namespace kov::net
