// The block list, its log and its backup. The input is the three files in shorthand, with a bar between them.

#include "node/store/chain_files.h"

#include "base/json/json.h"
#include "base/text.h"
#include "fuzz/input.h"
#include "fuzz/target.h"
#include "node/store/block_list.h"
#include "support/blocks.h"
#include "support/folder_files.h"
#include "support/temp_folder.h"

namespace kov::fuzz {
namespace {

using node::SharedBlock;
using test::must;

constexpr const char* FILES[] = {"blocks.json", "blocks.json.log", "blocks.json.bak"};

/// The files only link their blocks, so these need no seal.
SharedBlock block_after(std::span<const SharedBlock> chain) {
    types::Block block{.header = {.height = 1, .timestamp = test::GENESIS_TIME}};
    if (!chain.empty()) {
        const node::HashedBlock& tip = *chain.back();
        block.header = {tip.height() + 1, tip.header().timestamp + types::TARGET_BLOCK_SECS, tip.id()};
    }
    return node::share_block(std::move(block));
}

std::vector<Bytes> block_texts() {
    std::vector<SharedBlock> chain;
    std::vector<Bytes> texts;
    while (chain.size() < 12) texts.push_back(json::to_compact_bytes(chain.emplace_back(block_after(chain))->block()));
    return texts;
}

const Shorthand& shorthand() {
    static const Shorthand blocks(block_texts(), 1 << 20);
    return blocks;
}

bool are_same(std::span<const SharedBlock> a, std::span<const SharedBlock> b) {
    return std::ranges::equal(a, b, {}, &node::HashedBlock::block, &node::HashedBlock::block);
}

void check_segmented_reader(const Path& list, std::string_view text) {
    const auto segmented = node::read_blocks_file(list);
    const auto plain = json::parse<std::vector<types::Block>>(text);
    ensure(segmented.has_value() == plain.has_value() && (!plain || are_same(*segmented, node::share_blocks(*plain))),
           "the two readers of the block list disagree");
}

/// Whatever loads can take one more block, and both a new and a running process then see it.
void check_append(const Path& data, const node::LoadedChain& loaded) {
    constexpr UnixTime LATER = test::FAR_FUTURE + 3'600;
    std::vector<SharedBlock> chain = loaded.blocks;
    const node::HashedBlock* const tip = chain.empty() ? nullptr : chain.back().get();
    const SharedBlock block = block_after(chain);
    node::ChainFileStamp stamp = loaded.stamp;
    must(node::save_chain_block(must(node::lock_chain_files(data)), stamp, chain, block));
    chain.push_back(block);

    ensure(are_same(must(node::load_chain_files(data, LATER)).blocks, chain), "the chain reads back differently");
    const auto appended = node::load_appended_blocks(data, loaded.stamp, tip, LATER);
    ensure(!appended || are_same(appended->blocks, {&block, 1}), "a running process sees another block");
}

bool run(ByteView input) {
    const Bytes bytes = shorthand().expand(input);
    const std::vector<std::string_view> files = split(text_of(bytes), '|');
    const test::TempFolder data;
    for (size_t i = 0; i < std::min(files.size(), std::size(FILES)); ++i) {
        if (files[i] != "-") must(platform::write_file_atomic(data / FILES[i], files[i]));
    }
    if (files[0] != "-") check_segmented_reader(data / FILES[0], files[0]);
    const auto loaded = node::load_chain_files(data.path(), test::FAR_FUTURE);
    if (loaded) check_append(data.path(), *loaded);
    return loaded.has_value();
}

Seeds seeds() {
    const std::vector<Bytes> blocks = block_texts();
    // A small letter is a block in shorthand, and a capital one that mutations can reach into. Two underscores are
    // enough white space to have a list read in segments.
    const auto spelled = [&](char letter) {
        if (std::isupper(letter)) return blocks[letter - 'A'];
        if (std::islower(letter)) return shorthand().abridge(blocks[letter - 'a']);
        return shorthand().abridge(letter == '_' ? Bytes(600'000, ' ') : Bytes(1, letter));
    };
    Seeds seeds;
    for (const std::string_view sketch : {"[a,b]|c\nd\n", "[a,b,c,d,e,f,g,h,i,j,k]|-", "[a,b,c,d,e,f,g,h,i,j,k]|{\"",
                                          "[a,B]|b\nC\n{\"", "[a,|c\n|[a,b]", "-|b\n|[a]", "[a_,b_,c,d]|e\n"}) {
        Bytes& seed = seeds.emplace_back();
        for (const char letter : sketch) append(seed, spelled(letter));
    }
    return seeds;
}

}  // namespace

extern const Target CHAIN_FILES{"chain_files", run, seeds, 2'500, true};

}  // namespace kov::fuzz
