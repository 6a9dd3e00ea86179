#include "base/hex.h"
#include "base/json/value.h"
#include "base/utf8.h"
#include "cli/commands/commands.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "node/store/chain_texts.h"

namespace kov::cli {
namespace {

using types::StoreRole;

constexpr Option<std::string> ROLE{.name = "role", .help = "full or mini"};

Result<void> store_show(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    const node::StorePolicy policy = node::load_store_policy(call.data);
    const json::Object pay{
        {"full_sealer", "half of each mined block plus media fees. That machine keeps the complete live store."},
        {"mini_miner", "half of a block this machine finds. Seeding does not mint extra coins."},
        {"phone_seed", "No block pay unless this phone also mines. It helps fetch while the app is open."},
    };
    print_line(json::to_compact(json::Object{
        {"id", to_hex(policy.id)},
        {"mini_keeps", "bodies from the last 48 hours, plus about 1 in 10 of older live bodies"},
        {"ok", true},
        {"pay", pay},
        {"role", policy.role},
    }));
    return {};
}

Result<StoreRole> parse_role(std::string_view text) {
    for (const StoreRole role : {StoreRole::Full, StoreRole::Mini}) {
        if (to_ascii_lower(trim(text)) == json::name_of(role)) return role;
    }
    return fail("role must be full or mini");
}

Result<void> store_set_role(const Invocation& call) {
    const node::NodeState node = KOV_TRY(open_node(call.data));
    node::StorePolicy policy = node::load_store_policy(call.data);
    policy.role = KOV_TRY(parse_role(call[ROLE]));
    KOV_TRY(node::save_store_policy(policy, call.data));
    const size_t dropped = KOV_TRY(node::prune_text_store_to_slice(node.text_store(), policy, node.view.blocks()));
    print_line(json::to_compact(json::Object{{"dropped", dropped}, {"ok", true}, {"role", policy.role}}));
    return {};
}

}  // namespace

Command store_command() {
    return {
        .name = "store",
        .about = "How much of the sealed text store this machine keeps",
        .subcommands =
            {
                {.name = "show", .about = "Show full or mini, and who gets paid", .run = store_show},
                {.name = "set",
                 .about = "full keeps every live body. mini keeps 48 hours plus about one tenth of the rest",
                 .options = {ROLE},
                 .run = store_set_role},
            },
    };
}

}  // namespace kov::cli
