#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "cli/option.h"
#include "platform/path.h"
#include "types/chain_net.h"

/// How a command is declared. A family lives in one file of cli/commands/, which reads like this:
///
///     constexpr Option<std::string> PEER{.name = "peer", .help = "Whom to ask"};
///     constexpr Option<uint64_t> FROM{.name = "from", .fallback = 0};
///
///     Result<void> pull(const Invocation& call) {
///         const auto count = KOV_TRY(pull_rows(call.data, call[PEER], call[FROM]));
///         print_line("pulled {}", count);
///         return {};
///     }
///
///     Command rows_command() {
///         return {.name = "rows", .about = "Rows of a table", .subcommands = {
///             {.name = "pull", .about = "Copy rows", .options = {PEER, FROM}, .run = pull},
///         }};
///     }
///
/// It joins the program with one line in "cli/commands/commands.h" and one in the table of "cli/root.cpp".
namespace kov::cli {

/// What a handler is given: the options of the root, and by `call[OPTION]` those of its own command.
struct Invocation {
    /// The data folder, as typed.
    Path data;
    /// The wallet slot.
    std::string wallet;
    types::ChainNet net;
    std::optional<SecretText> app_pass;
    const OptionValues& options;

    template <class T>
    T operator[](const Option<T>& option) const {
        return options[option];
    }
};

/// What stands between the command line and a handler, besides the check of the network's name.
enum class Gates : uint8_t {
    /// The data folder is made and bound to the network; if it has an app lock, the app password must open it.
    All,
    /// The folder is left as it is, and no app password is needed; but one that is given must be right.
    PasswordIfGiven,
    None,
};

/// Either a family, which has `subcommands`, or a command proper, which has `run`.
struct Command {
    std::string_view name;
    std::string_view about{};
    std::vector<OptionRule> options{};
    /// Its error is printed, and ends the program with status 1.
    Result<void> (*run)(const Invocation&) = nullptr;
    /// Read from the command proper, not from its family.
    Gates gates = Gates::All;
    std::vector<Command> subcommands{};
};

inline constexpr std::string_view APP_PASS_VARIABLE = "KOV_APP_PASS";

/// The wallet password, which the wallet, sim and miner families all take in this form.
inline constexpr Option<SecretText> WALLET_PASS{.name = "pass", .env = "KOV_WALLET_PASS", .help = "Wallet password"};
inline constexpr Option<std::optional<SecretText>> OPTIONAL_WALLET_PASS{
    .name = WALLET_PASS.name, .env = WALLET_PASS.env, .help = WALLET_PASS.help};

}  // namespace kov::cli
