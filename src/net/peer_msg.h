#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/declare.h"
#include "base/result.h"
#include "types/block.h"
#include "types/schedules.h"
#include "types/settings.h"

namespace kov::net {

/// A pack's root and its entries.
using RootedTextPack = std::pair<types::Digest, std::vector<types::SealedText>>;

/// The most that one request is answered with, and that one push may carry.
inline constexpr size_t MAX_BLOCKS_PER_MESSAGE = 4;
inline constexpr size_t MAX_TEXTS_PER_MESSAGE = 1'024;
inline constexpr size_t MAX_PACKS_PER_MESSAGE = 32;

namespace msg {

/// The listener's first message.
struct Hello {
    uint64_t height = 0;
    types::ChainNet net = types::ChainNet::Lab;
};

struct GetBlocks {
    uint64_t from_height = 0;
    /// 0 asks for as many as are allowed.
    uint64_t limit = 0;
};

struct Blocks {
    std::vector<types::Block> blocks;
};

struct NewBlock {
    types::Block block;
};

/// Answers NewBlock and Texts.
struct Status {
    bool ok = false;
    std::string detail;
};

struct Cover {
    std::string pad;
};

struct GetTexts {
    std::vector<types::TextBind> binds;
};

struct Texts {
    std::vector<types::SealedText> items;
};

struct HsVote {
    uint8_t phase = 0;
    uint64_t view = 0;
    Bytes32 validator{};
    types::BlockId block_hash;
    uint64_t height = 0;
    /// The JSON text of an XmssSignature.
    Bytes sig_json;
};

struct HsNewView {
    uint64_t view = 0;
    Bytes32 validator{};
    std::optional<types::BlockId> high_qc_hash;
    std::optional<types::BlockId> locked;
    Bytes sig_json;
};

struct GetMixDir {};

struct MixDir {
    std::vector<types::MixHopAd> hops;
};

struct GetTrafficCaps {};

struct TrafficCaps {
    types::TrafficSchedule schedule;
};

struct GetTextPacks {
    std::vector<types::Digest> roots;
};

struct TextPacks {
    std::vector<RootedTextPack> packs;
};

}  // namespace msg

/// What one link message between nodes holds. Refusals list the names in this order.
using PeerMsg = std::variant<msg::Hello, msg::GetBlocks, msg::Blocks, msg::NewBlock, msg::Status, msg::Cover,
                             msg::GetTexts, msg::Texts, msg::HsVote, msg::HsNewView, msg::GetMixDir, msg::MixDir,
                             msg::GetTrafficCaps, msg::TrafficCaps, msg::GetTextPacks, msg::TextPacks>;

std::string peer_msg_to_json(const PeerMsg& message);
/// Any input is safe. Only white space may follow the message.
Result<PeerMsg> peer_msg_from_json_bytes(ByteView bytes);

}  // namespace kov::net
