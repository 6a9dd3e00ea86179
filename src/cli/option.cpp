#include "cli/option.h"

#include <utility>

#include "base/panic.h"

namespace kov::cli {

void OptionValues::add(const OptionRule& rule, std::vector<SecretText> texts) {
    entries_.push_back({rule, std::move(texts)});
}

std::span<const SecretText> OptionValues::texts_of(const OptionRule& rule) const {
    for (const Entry& entry : entries_) {
        if (entry.rule == rule) return entry.texts;
    }
    panic("the command does not list the option --" + std::string(rule.name) + " that it reads");
}

}  // namespace kov::cli
