#include "base/filled.h"
#include "base/hex.h"
#include "cli/commands/commands.h"
#include "cli/output.h"
#include "node/consensus/quorum.h"
#include "node/lab_authority.h"

namespace kov::cli {
namespace {

constexpr uint8_t VALIDATOR_COUNT = 3;

node::SharedBlock proposed_block() {
    types::Block block;
    block.header.height = 1;
    block.header.timestamp = 1;
    block.header.state_root = filled_with<types::NoteRoot>(0x01);
    block.header.mode = types::Mode::Baseline;
    node::lab_seal_block(block);
    return node::share_block(std::move(block));
}

Result<void> hs_finalize(const Invocation&) {
    node::HsConsensusState state;
    std::vector<node::LocalValidator> validators;
    for (uint8_t number = 0; number < VALIDATOR_COUNT; ++number) {
        validators.push_back({filled_with(number), crypto::new_random_xmss_key()});
        state.register_validator(validators.back().id, crypto::xmss_public_root(validators.back().key));
    }
    const types::BlockId committed = KOV_TRY(node::hs_finalize_block(state, validators, proposed_block()));
    print_line("hs-finalize ok committed={}", to_hex(committed));
    return {};
}

}  // namespace

Command hs_finalize_command() {
    return {.name = "hs-finalize",
            .about = "In-process HotStuff-lite finalize demo (3 XMSS validators, no network)",
            .run = hs_finalize,
            .gates = Gates::None};
}

}  // namespace kov::cli
