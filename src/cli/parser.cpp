#include "cli/parser.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "base/text.h"
#include "base/utf8.h"
#include "cli/help.h"

namespace kov::cli {
namespace {

template <class T>
using Parsed = Result<T, Usage>;

bool looks_like_option(std::string_view argument) {
    return argument.size() > 1 && argument.front() == '-';
}

bool is_truth_word(std::string_view text) {
    return text == "true" || text == "false";
}

const OptionRule* find_named_option(const Command& command, std::string_view name) {
    const auto found = std::ranges::find(command.options, name, &OptionRule::name);
    return found != command.options.end() && found->form != Form::Plain ? &*found : nullptr;
}

/// What `text` should have been, when it is no value for `rule`.
std::optional<std::string> find_value_fault(const OptionRule& rule, std::string_view text) {
    if (rule.kind == ValueKind::Text && !is_utf8(text)) return "valid Unicode text";
    if (rule.kind == ValueKind::Flag && !is_truth_word(text)) return "true or false";
    if (rule.kind == ValueKind::Number) {
        const auto number = parse_unsigned<uint64_t>(text);
        if (!number || *number > rule.largest) return fmt::format("a whole number from 0 to {}", rule.largest);
    }
    return std::nullopt;
}

/// One pass over the arguments, descending the tree as they name subcommands.
class Parser {
public:
    Parser(const Command& root, std::span<const std::string> arguments, const Environment& environment)
        : arguments_(arguments), environment_(environment), path_{&root} {}

    Parsed<ParsedCommandLine> parse() {
        while (next_ < arguments_.size()) KOV_TRY(take_argument());
        if (in_family()) {
            if (next_ == command_end_) return help(false);
            return mistake("a subcommand is required but one was not provided");
        }
        OptionValues root_options = KOV_TRY(resolve(*path_.front()));
        OptionValues options = KOV_TRY(resolve(*path_.back()));
        return ParsedCommandLine{path_.back(), std::move(root_options), std::move(options)};
    }

private:
    bool in_family() const { return !path_.back()->subcommands.empty(); }

    std::unexpected<Usage> help(bool was_requested) const {
        return std::unexpected(Usage{was_requested, help_text(path_)});
    }

    std::unexpected<Usage> mistake(std::string_view what) const {
        return std::unexpected(Usage{false, fmt::format("error: {}\n\n{}\n\nRun '{} --help' to learn more.", what,
                                                        usage_line(path_), command_words(path_))});
    }

    /// Names the argument just taken by its place, not by its text.
    std::unexpected<Usage> stray(std::string_view verdict) const {
        return mistake(fmt::format("argument {} {} '{}'", next_, verdict, command_words(path_)));
    }

    Parsed<void> take_argument() {
        const std::string_view argument = arguments_[next_++];
        if (!options_ended_ && looks_like_option(argument)) return take_option(argument);
        if (!in_family()) return take_plain(argument);
        if (argument != "help") return enter_subcommand(argument);
        while (next_ < arguments_.size()) KOV_TRY(enter_subcommand(arguments_[next_++]));
        return help(true);
    }

    Parsed<void> enter_subcommand(std::string_view name) {
        const auto& subcommands = path_.back()->subcommands;
        const auto found = std::ranges::find(subcommands, name, &Command::name);
        if (found == subcommands.end()) return stray("is not a subcommand of");
        path_.push_back(&*found);
        command_end_ = next_;
        return {};
    }

    Parsed<void> take_plain(std::string_view argument) {
        for (const OptionRule& rule : path_.back()->options) {
            const bool may_be_plain = rule.form == Form::Plain || rule.form == Form::NamedOrPlain;
            if (may_be_plain && (rule.repeatable || !given_.contains(&rule))) return record(rule, argument);
        }
        return stray("is more than is taken by");
    }

    Parsed<void> take_option(std::string_view argument) {
        if (argument == "-h" || argument == "--help") return help(true);
        if (argument == "--") {
            options_ended_ = true;
            return {};
        }
        if (!argument.starts_with("--")) return stray("is not an option of");

        const size_t equals = argument.find('=');
        const OptionRule& rule = *KOV_TRY(find_option(argument.substr(0, equals).substr(2)));
        if (equals == std::string_view::npos) return record(rule, KOV_TRY(take_value(rule)));
        if (rule.kind == ValueKind::Flag && rule.form != Form::FlagOrWord) {
            return mistake(fmt::format("'{}' takes no value", option_label(rule)));
        }
        return record(rule, argument.substr(equals + 1));
    }

    /// A command's own option hides one of the same name above it.
    Parsed<const OptionRule*> find_option(std::string_view name) const {
        for (size_t depth = path_.size(); depth-- > 0;) {
            const OptionRule* rule = find_named_option(*path_[depth], name);
            if (rule == nullptr) continue;
            if (depth + 1 == path_.size() || rule->form == Form::Global) return rule;
            return mistake(fmt::format("'{}' belongs before '{}'", option_label(*rule), path_[depth + 1]->name));
        }
        return stray("is not an option of");
    }

    Parsed<std::string_view> take_value(const OptionRule& rule) {
        const bool value_follows = next_ < arguments_.size() && !looks_like_option(arguments_[next_]);
        if (rule.kind == ValueKind::Flag && !(rule.form == Form::FlagOrWord && value_follows)) return "true";
        if (value_follows) return arguments_[next_++];
        return mistake(fmt::format("'{}' needs a value. Write --{}=... for one that begins with a hyphen",
                                   option_label(rule), rule.name));
    }

    Parsed<void> record(const OptionRule& rule, std::string_view text) {
        std::vector<SecretText>& texts = given_[&rule];
        if (!texts.empty() && !rule.repeatable) {
            return mistake(fmt::format("'{}' may be given only once", option_label(rule)));
        }
        if (const auto expected = find_value_fault(rule, text)) {
            return mistake(fmt::format("the value of '{}' must be {}", option_label(rule), *expected));
        }
        texts.emplace_back(text);
        return {};
    }

    Parsed<void> record_fallback(const OptionRule& rule) {
        if (auto variable = rule.env.empty() ? std::nullopt : environment_(rule.env)) {
            const Parsed<void> recorded = record(rule, *variable);
            wipe(*variable);
            return recorded;
        }
        if (rule.fallback) return record(rule, *rule.fallback);
        if (!rule.required) return {};
        const std::string alternative = rule.env.empty() ? "" : fmt::format(" (or set {})", rule.env);
        return mistake("the following required argument was not provided: " + option_label(rule) + alternative);
    }

    Parsed<OptionValues> resolve(const Command& command) {
        OptionValues values;
        for (const OptionRule& rule : command.options) {
            if (!given_.contains(&rule)) KOV_TRY(record_fallback(rule));
            values.add(rule, std::move(given_[&rule]));
        }
        return values;
    }

    std::span<const std::string> arguments_;
    const Environment& environment_;
    std::vector<const Command*> path_;
    std::map<const OptionRule*, std::vector<SecretText>> given_;
    size_t next_ = 0;
    /// The index of the argument after the last command's name.
    size_t command_end_ = 0;
    bool options_ended_ = false;
};

}  // namespace

Result<ParsedCommandLine, Usage> parse_command_line(const Command& root, std::span<const std::string> arguments,
                                                    const Environment& environment) {
    return Parser(root, arguments, environment).parse();
}

}  // namespace kov::cli
