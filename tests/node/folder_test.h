#pragma once

#include <gmock/gmock.h>

#include "base/json/json.h"
#include "node/node_state.h"
#include "support/blocks.h"
#include "support/chain_maker.h"
#include "support/fakes.h"
#include "support/folder_files.h"
#include "support/temp_folder.h"

namespace kov::node {

using test::must;
using test::outcome;

/// A data folder and a clock. Each opening has a store of its own, as another process would.
class FolderTest : public testing::Test {
protected:
    Result<NodeState> try_open() const { return open_node(data, types::ChainNet::Lab, {.clock = &clock}); }
    NodeState open() const { return must(try_open()); }

    /// Whether any file of the folder holds the text's ciphertext.
    bool holds_body(const types::SealedText& text) const {
        const std::string body = json::to_compact(text.enc.ciphertext);
        return std::ranges::any_of(test::files_of(data), [&](const auto& file) { return file.second.contains(body); });
    }

    const test::TempFolder folder;
    const Path data = folder.path();
    test::FakeClock clock{test::GENESIS_TIME};
};

inline types::SealedText text_ending_at(std::uint8_t number, UnixTime end) {
    types::SealedText text = test::sample_text(number);
    text.expires_at = end;
    types::stamp_sealed_text(text);
    return text;
}

/// The bodies travel in the block, and the store takes them out.
inline types::Block with_texts(types::Block block, std::vector<types::SealedText> texts) {
    block.text_root = types::text_root_v2(texts);
    block.texts = std::move(texts);
    return block;
}

inline types::Block peer_block(const test::BlockMaker& peer) {
    return empty_block(peer.next(), types::ChainNet::Lab);
}

/// Its keys are made once, and so are their signing trees.
inline test::BlockMaker& fresh_peer() {
    static test::BlockMaker peer{test::GENESIS_TIME - 3'600};
    peer.chain.rewind(0);
    return peer;
}

}  // namespace kov::node
