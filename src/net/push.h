#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "net/link_context.h"
#include "net/peer_msg.h"
#include "node/consensus/hashed_block.h"
#include "node/store/text_store.h"

/// What a node sends to a peer unasked. Each call makes a connection of its own and retries nothing; what the peer has
/// acknowledged before a failure stays there.
namespace kov::net {

/// Tells a peer that said no from one that could not be reached or understood, which may well have the block.
class PushError : public Error {
public:
    PushError(Error failure, std::optional<uint64_t> refused_height = std::nullopt)
        : Error(std::move(failure)), refused_height_(refused_height) {}

    /// The height of the block that the peer refused, if that is what happened.
    std::optional<uint64_t> refused_height() const { return refused_height_; }

private:
    std::optional<uint64_t> refused_height_;
};

/// A peer also accepts a block whose parent it lacks, and then only pools it: to be sure that it can link the block,
/// use push_missing_blocks_to_seed().
Result<void, PushError> push_block_to_seed(std::string_view address, const types::Block& block,
                                           LinkContext& context = link_context());

/// Finds the last of `chain`, which ascends by height, that the peer's main chain holds, and pushes all after it. Gives
/// the blocks that were pushed. `on_pushed` hears of each as the peer accepts it.
Result<std::span<const node::SharedBlock>, PushError> push_missing_blocks_to_seed(
    std::string_view address, std::span<const node::SharedBlock> chain,
    const std::function<void(uint64_t height)>& on_pushed = {}, LinkContext& context = link_context());

/// What blocks name but do not carry.
struct BlockTexts {
    /// Of the blocks' own texts and of their packs' entries, in chain order.
    std::vector<types::SealedText> bodies{};
    std::vector<RootedTextPack> packs{};
};

/// As much as `store` holds.
BlockTexts collect_block_texts(std::span<const node::SharedBlock> blocks, const node::TextStore& store);

/// The peer keeps only what its chain names, so the blocks go first. A text or pack that fits no message is left out,
/// and reported once the rest has been sent. With nothing to send there is no connection.
Result<void> push_texts_to_peer(std::string_view address, const BlockTexts& texts,
                                LinkContext& context = link_context());

/// One message of random padding, so that a connection by itself tells an onlooker little.
Result<void> send_cover_to_peer(std::string_view address, LinkContext& context = link_context());
/// Sends one every five seconds, heedless of failures, until it is asked to stop.
void cover_loop(std::string_view address, const std::stop_token& stop, LinkContext& context = link_context());

}  // namespace kov::net
