#include "cli/commands/commands.h"
#include "cli/output.h"
#include "platform/console.h"
#include "vault/desk_vault.h"

namespace kov::cli {
namespace {

constexpr Option<std::string> NAME{.name = "name", .help = "Name of the sealed file", .form = Form::NamedOrPlain};

/// The gate asks for the password only when there is a lock.
Result<SecretText> app_password(const Invocation& call) {
    if (!call.app_pass) return fail("app password required");
    return *call.app_pass;
}

Result<void> get(const Invocation& call) {
    const SecretText password = KOV_TRY(app_password(call));
    if (const auto content = KOV_TRY(vault::vault_get(call.data, password, call[NAME]))) print_bytes(*content);
    return {};
}

Result<void> put(const Invocation& call) {
    const SecretText password = KOV_TRY(app_password(call));
    const SecretBytes content = KOV_TRY(platform::read_standard_input());
    KOV_TRY(vault::put_desk_file(call.data, password, call[NAME], content));
    print_line("sealed {}", call[NAME]);
    return {};
}

}  // namespace

Command vault_command() {
    return {
        .name = "vault",
        .about = "Desk files sealed under the app password. Not for wallet secrets",
        .subcommands =
            {
                {.name = "get",
                 .about = "Print a sealed file. Prints nothing when it does not exist",
                 .options = {NAME},
                 .run = get},
                {.name = "put", .about = "Seal what arrives on stdin", .options = {NAME}, .run = put},
            },
    };
}

}  // namespace kov::cli
