#include "vault/app_lock.h"

#include "cli/commands/commands.h"
#include "cli/output.h"
#include "platform/clock.h"

namespace kov::cli {
namespace {

constexpr Option<SecretText> PASS{
    .name = "pass", .env = APP_PASS_VARIABLE, .help = "The app password to set, check or add"};
constexpr Option<SecretText> AGAIN{.name = "again", .env = "KOV_APP_PASS_AGAIN", .help = "The same password once more"};

constexpr std::string_view IS_SET = "app password set";

Result<void> status(const Invocation& call) {
    print_line(vault::app_lock_exists(call.data) ? IS_SET : "app password missing");
    return {};
}

Result<void> set(const Invocation& call) {
    KOV_TRY(vault::app_lock_set(call.data, call[PASS], call[AGAIN]));
    print_line(IS_SET);
    return {};
}

Result<void> check(const Invocation& call) {
    KOV_TRY(vault::check_app_password(call.data, call[PASS], platform::unix_now()));
    print_line("app password ok");
    return {};
}

Result<void> add(const Invocation& call) {
    KOV_TRY(vault::app_lock_add(call.data, call[PASS], call[AGAIN], call.app_pass, platform::unix_now()));
    print_line(IS_SET);
    return {};
}

}  // namespace

Command app_lock_command() {
    return {
        .name = "app-lock",
        .about = "App door. This password does not open the wallet",
        .subcommands =
            {
                {.name = "status", .about = "Show whether an app password is set", .run = status, .gates = Gates::None},
                {.name = "set",
                 .about = "Set the first app password",
                 .options = {PASS, AGAIN},
                 .run = set,
                 .gates = Gates::None},
                {.name = "check",
                 .about = "Try an app password",
                 .options = {PASS},
                 .run = check,
                 .gates = Gates::None},
                {.name = "add",
                 .about = "Another door on this computer. The old app password still works",
                 .options = {PASS, AGAIN},
                 .run = add,
                 .gates = Gates::None},
            },
    };
}

}  // namespace kov::cli
