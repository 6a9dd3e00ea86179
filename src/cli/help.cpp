#include "cli/help.h"

#include <algorithm>
#include <vector>

namespace kov::cli {
namespace {

struct Row {
    std::string label;
    std::string text;
};

std::string value_name(const OptionRule& rule) {
    std::string name(rule.name);
    for (char& letter : name) {
        if (letter == '-') letter = '_';
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    }
    return name;
}

std::string describe(const OptionRule& rule) {
    std::string text(rule.help);
    const auto append = [&](const std::string& remark) { text += (text.empty() ? "" : " ") + remark; };
    if (rule.form == Form::NamedOrPlain) append("[or as a plain argument]");
    if (!rule.env.empty()) append("[env: " + std::string(rule.env) + "]");
    if (rule.fallback) append("[default: " + (rule.fallback->empty() ? "\"\"" : *rule.fallback) + "]");
    return text;
}

std::vector<Row> command_rows(const Command& family) {
    std::vector<Row> rows;
    rows.reserve(family.subcommands.size());
    for (const Command& command : family.subcommands) {
        rows.push_back({std::string(command.name), std::string(command.about)});
    }
    if (!rows.empty()) rows.push_back({"help", "Show this help, or that of the command named after it"});
    return rows;
}

/// The command's own options, then the global ones that it inherits.
std::vector<Row> option_rows(CommandPath path) {
    std::vector<Row> rows;
    for (auto command = path.rbegin(); command != path.rend(); ++command) {
        for (const OptionRule& rule : (*command)->options) {
            if (command == path.rbegin() || rule.form == Form::Global) {
                rows.push_back({option_label(rule), describe(rule)});
            }
        }
    }
    rows.push_back({"-h, --help", "Show this help"});
    return rows;
}

std::string section(std::string_view title, const std::vector<Row>& rows) {
    if (rows.empty()) return {};
    size_t width = 0;
    for (const Row& row : rows) width = std::max(width, row.label.size());

    std::string text = "\n\n" + std::string(title) + ":";
    for (const Row& row : rows) {
        text += "\n  " + row.label;
        if (!row.text.empty()) text += std::string(width - row.label.size() + 2, ' ') + row.text;
    }
    return text;
}

}  // namespace

std::string command_words(CommandPath path) {
    std::string words;
    for (const Command* command : path) words += (words.empty() ? "" : " ") + std::string(command->name);
    return words;
}

std::string option_label(const OptionRule& rule) {
    const std::string repeat = rule.repeatable ? "..." : "";
    if (rule.form == Form::Plain) {
        return (rule.required ? "<" + value_name(rule) + ">" : "[" + value_name(rule) + "]") + repeat;
    }
    const std::string named = "--" + std::string(rule.name);
    if (rule.form == Form::FlagOrWord) return named + " [true|false]";
    return rule.kind == ValueKind::Flag ? named : named + " <" + value_name(rule) + ">" + repeat;
}

std::string usage_line(CommandPath path) {
    const Command& command = *path.back();
    std::string line = "Usage: " + command_words(path) + " [OPTIONS]";
    for (const OptionRule& rule : command.options) {
        if (rule.required || rule.form == Form::Plain) line += " " + option_label(rule);
    }
    return command.subcommands.empty() ? line : line + " <COMMAND>";
}

std::string help_text(CommandPath path) {
    const Command& command = *path.back();
    const std::string heading = command.about.empty() ? "" : std::string(command.about) + "\n\n";
    return heading + usage_line(path) + section("Commands", command_rows(command)) +
           section("Options", option_rows(path));
}

}  // namespace kov::cli
