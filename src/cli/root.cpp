#include "cli/root.h"

#include "cli/commands/commands.h"
#include "cli/output.h"
#include "cli/parser.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "vault/app_lock.h"
#include "vault/session.h"

namespace kov::cli {
namespace {

constexpr Option<Path> DATA{
    .name = "data", .fallback = "./kov-data", .help = "Folder that holds the chain, the keys and the wallets"};
constexpr Option<std::string> WALLET{.name = "wallet", .fallback = "default", .help = "Name of the wallet slot to use"};
constexpr Option<std::string> NET{
    .name = "net",
    .fallback = "lab",
    .help = "lab is this computer. testnet is the valueless public security net. There is no mainnet",
    .form = Form::Global,
};
constexpr Option<std::optional<SecretText>> APP_PASS{
    .name = "app-pass",
    .env = APP_PASS_VARIABLE,
    .help = "App password. Needed for wallet and miner commands when the app lock is set",
    .form = Form::Global,
};

Result<void> pass_gates(Gates gates, const Invocation& call) {
    if (gates == Gates::All) KOV_TRY(types::ensure_chain_net(call.data, call.net));
    const bool door_applies = gates == Gates::All || (gates == Gates::PasswordIfGiven && call.app_pass);
    if (door_applies) KOV_TRY(vault::require_app_password(call.data, call.app_pass, platform::unix_now()));
    return {};
}

Result<void> run(const ParsedCommandLine& line) {
    const OptionValues& root = line.root_options;
    const types::ChainNet net = KOV_TRY(types::parse_chain_net_name(root[NET]));
    const Invocation call{root[DATA], root[WALLET], net, root[APP_PASS], line.options};

    // Before the gates, so that the door's stretching of the password is not done again when a key is stored.
    vault::set_session_app_password(call.app_pass);
    KOV_TRY(pass_gates(line.command->gates, call));
    KOV_TRY(line.command->run(call));
    return output_status();
}

}  // namespace

Command build_root_command() {
    return {
        .name = "kov",
        .about = "KOV node CLI",
        .options = {DATA, WALLET, NET, APP_PASS},
        .subcommands =
            {
                init_command(),     status_command(),       net_public_command(),  tick_day_command(),
                mode_command(),     demo_command(),         policy_command(),      net_serve_command(),
                net_sync_command(), net_push_command(),     hs_finalize_command(), prove_bench_command(),
                net_link_command(), mix_key_command(),      mix_serve_command(),   mix_dir_command(),
                mix_send_command(), net_hs_serve_command(), wallet_command(),      sim_command(),
                miner_command(),    app_lock_command(),     vault_command(),       media_fee_command(),
                caps_command(),     sealer_command(),       store_command(),       contract_lab_command(),
            },
    };
}

ExitStatus cli_main(std::span<const std::string> arguments) {
    const Command root = build_root_command();
    const auto line = parse_command_line(root, arguments, platform::environment_variable);
    if (!line && line.error().was_requested) {
        print_line(line.error().text);
        return ExitStatus::Success;
    }
    if (!line) {
        print_error_line(line.error().text);
        return ExitStatus::Usage;
    }
    const Result<void> outcome = run(*line);
    if (!outcome) print_error_line("Error: {}", outcome.error().report());
    return outcome ? ExitStatus::Success : ExitStatus::Failure;
}

}  // namespace kov::cli
