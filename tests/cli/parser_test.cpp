#include "cli/parser.h"

#include <gmock/gmock.h>

#include <map>

#include "base/text.h"
#include "cli/root.h"

namespace kov::cli {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr Option<Path> DATA{.name = "data", .fallback = "here"};
constexpr Option<std::string> SLOT{.name = "slot", .fallback = "top"};
constexpr Option<std::string> NET{.name = "net", .fallback = "lab", .form = Form::Global};

constexpr Option<SecretText> PASS{.name = "pass", .env = "PASS"};
constexpr Option<uint64_t> VALUE{.name = "value", .fallback = 7, .help = "How much"};
constexpr Option<std::optional<uint8_t>> K{.name = "k"};
constexpr Option<std::vector<std::string>> TO{.name = "to"};
constexpr Option<bool> ALL{.name = "all"};
constexpr Option<bool> MINE_ONLY{.name = "mine-only", .fallback = true, .form = Form::FlagOrWord};
constexpr Option<std::optional<std::string>> OWN_SLOT{.name = "slot"};

constexpr Option<std::string> NAME{.name = "name", .form = Form::NamedOrPlain};
constexpr Option<std::vector<Path>> FILES{.name = "files", .form = Form::Plain};

const Command& tree() {
    static const Command root{.name = "kov",
                              .options = {DATA, SLOT, NET},
                              .subcommands = {
                                  {.name = "purse",
                                   .about = "Coins",
                                   .subcommands = {{.name = "pay",
                                                    .about = "Pay",
                                                    .options = {PASS, VALUE, K, TO, ALL, MINE_ONLY, OWN_SLOT}}}},
                                  {.name = "get", .options = {NAME}},
                                  {.name = "combine", .options = {FILES}},
                              }};
    return root;
}

Result<ParsedCommandLine, Usage> parse(std::string_view line, std::optional<std::string> pass = "hunter2") {
    std::vector<std::string> arguments;
    for (const std::string_view word : split(line, ' ')) {
        if (!word.empty()) arguments.emplace_back(word);
    }
    return parse_command_line(tree(), arguments,
                              [&](std::string_view name) { return name == "PASS" ? pass : std::nullopt; });
}

TEST(Parser, AbsentOptionsTakeTheVariableThenTheFallback) {
    const auto line = parse("purse pay").value();
    EXPECT_EQ(line.command->name, "pay");
    EXPECT_EQ(line.root_options[DATA], Path("here"));
    EXPECT_EQ(line.options[PASS].reveal(), "hunter2");
    EXPECT_EQ(line.options[VALUE], 7u);
    EXPECT_EQ(line.options[K], std::nullopt);
    EXPECT_TRUE(line.options[TO].empty());
    EXPECT_FALSE(line.options[ALL]);
    EXPECT_TRUE(line.options[MINE_ONLY]);
    EXPECT_TRUE(parse("purse pay", "").value().options[PASS].empty());
    EXPECT_THROW(line.options[NAME], Panic);
}

TEST(Parser, ValuesArriveAsTyped) {
    const auto line = parse(
                          "--slot outer --data=d purse pay --pass= --all --to [a,b] --to=-c=d --to - --k 010 "
                          "--value 18446744073709551615 --net testnet --slot inner --mine-only false")
                          .value();
    EXPECT_EQ(line.root_options[SLOT], "outer");
    EXPECT_EQ(line.root_options[NET], "testnet");
    EXPECT_EQ(line.options[OWN_SLOT], "inner");
    EXPECT_TRUE(line.options[PASS].empty());
    EXPECT_TRUE(line.options[ALL]);
    EXPECT_EQ(line.options[TO], (std::vector<std::string>{"[a,b]", "-c=d", "-"}));
    EXPECT_EQ(line.options[K], 10);
    EXPECT_EQ(line.options[VALUE], UINT64_MAX);
    EXPECT_FALSE(line.options[MINE_ONLY]);

    EXPECT_TRUE(parse("purse pay --mine-only --all").value().options[MINE_ONLY]);
    EXPECT_EQ(parse("get a").value().options[NAME], "a");
    EXPECT_EQ(parse("get --name help").value().options[NAME], "help");
    EXPECT_EQ(parse("combine /a -- --help").value().options[FILES], (std::vector<Path>{"/a", "--help"}));
}

TEST(Parser, MistakesAreNamedWithoutRepeatingAnArgument) {
    const std::pair<const char*, const char*> cases[] = {
        {"purse pay", "not provided: --pass <PASS> (or set PASS)"},
        {"purse pay --pass --all", "'--pass <PASS>' needs a value"},
        {"purse pay --pass -s3cret", "'--pass <PASS>' needs a value"},
        {"purse pay --pass my s3cret", "argument 5 is more than is taken by 'kov purse pay'"},
        {"purse pay --pass my --s3cret", "argument 5 is not an option of"},
        {"purse pay --pass my -s3cret", "argument 5 is not an option of"},
        {"--net my s3cret purse", "argument 3 is not a subcommand of 'kov'"},
        {"purse pay --pass s3cret\xff", "must be valid Unicode text"},
        {"purse pay --value s3cret", "must be a whole number"},
        {"purse pay --value=-1", "must be a whole number"},
        {"purse pay --value=", "must be a whole number"},
        {"purse pay --value 0x10", "must be a whole number"},
        {"purse pay --value 18446744073709551616", "must be a whole number"},
        {"purse pay --k 256", "must be a whole number from 0 to 255"},
        {"purse pay --to a b", "argument 5 is more than"},
        {"purse pay --all --all", "may be given only once"},
        {"purse pay --all=true", "takes no value"},
        {"purse pay --all false", "argument 4 is more than"},
        {"purse pay --mine-only yes", "must be true or false"},
        {"purse pay --data d", "'--data <DATA>' belongs before 'purse'"},
        {"--net a purse --net b pay", "may be given only once"},
        {"purse --net lab", "a subcommand is required but one was not provided"},
        {"get a --name b", "may be given only once"},
        {"get a b", "argument 3 is more than"},
        {"combine --files a", "argument 2 is not an option of"},
        {"help purse s3cret", "argument 3 is not a subcommand of 'kov purse'"},
    };
    for (const auto& [line, complaint] : cases) {
        const auto parsed = parse(line, std::nullopt);
        ASSERT_FALSE(parsed) << line;
        EXPECT_FALSE(parsed.error().was_requested) << line;
        EXPECT_THAT(parsed.error().text, HasSubstr(complaint)) << line;
        EXPECT_THAT(parsed.error().text, Not(HasSubstr("s3cret"))) << line;
    }
}

TEST(Parser, HelpListsWhatTheCommandTakes) {
    for (const char* line : {"purse pay -h", "purse pay --all --help", "help purse pay", "purse help pay"}) {
        const Usage usage = parse(line).error();
        EXPECT_TRUE(usage.was_requested) << line;
        EXPECT_EQ(usage.text, R"(Pay

Usage: kov purse pay [OPTIONS] --pass <PASS>

Options:
  --pass <PASS>             [env: PASS]
  --value <VALUE>           How much [default: 7]
  --k <K>
  --to <TO>...
  --all                     [default: false]
  --mine-only [true|false]  [default: true]
  --slot <SLOT>
  --net <NET>               [default: lab]
  -h, --help                Show this help)");
    }
    const Usage bare_family = parse("purse").error();
    EXPECT_FALSE(bare_family.was_requested);
    EXPECT_EQ(bare_family.text, parse("purse --help").error().text);
}

void expect_sound(const Command& command) {
    SCOPED_TRACE(command.name);
    EXPECT_NE(command.run == nullptr, command.subcommands.empty());
    std::map<std::string_view, int> uses;
    EXPECT_NE(command.about, "");
    for (const OptionRule& rule : command.options) {
        EXPECT_EQ(++uses[rule.name], 1) << rule.name;
        EXPECT_NE(rule.help, "") << rule.name;
    }
    uses = {{"help", 1}};
    for (const Command& subcommand : command.subcommands) {
        EXPECT_EQ(++uses[subcommand.name], 1) << subcommand.name;
        // Only the root and the command proper have their options read, and only the latter its gates.
        EXPECT_TRUE(subcommand.run != nullptr || (subcommand.options.empty() && subcommand.gates == Gates::All));
        expect_sound(subcommand);
    }
}

TEST(CommandTree, EveryDeclarationCanBeReachedAndHasHelp) {
    expect_sound(build_root_command());
}

}  // namespace
}  // namespace kov::cli
