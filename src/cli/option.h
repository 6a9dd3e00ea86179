#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/secret.h"
#include "base/text.h"
#include "platform/path.h"

namespace kov::cli {

/// How an option is written on the command line.
enum class Form : uint8_t {
    /// `--name VALUE` or `--name=VALUE`, after its own command; a flag is `--name` alone.
    Named,
    /// Named, and also accepted after any subcommand of its command.
    Global,
    /// A plain argument.
    Plain,
    NamedOrPlain,
    /// A flag that `true` or `false` may follow.
    FlagOrWord,
};

enum class ValueKind : uint8_t { Text, Path, Number, Flag };

/// An option as the parser and the help see it. Commands declare an Option, which converts to this.
struct OptionRule {
    std::string_view name;
    ValueKind kind;
    Form form;
    /// Of a number.
    uint64_t largest;
    bool required;
    bool repeatable;
    std::optional<std::string> fallback;
    std::string_view env;
    std::string_view help;

    bool operator==(const OptionRule&) const = default;
};

/// Splits an option's type into the type of one value and the number of values that it takes.
template <class T>
struct OptionShape {
    using Single = T;
};
template <class T>
struct OptionShape<std::optional<T>> : OptionShape<T> {};
template <class T>
struct OptionShape<std::vector<T>> : OptionShape<T> {};

/// An option whose value is a `T`: std::string, SecretText, Path, an unsigned integer, bool (a flag),
/// a std::optional of one of these (it may be absent) or a std::vector (it may be repeated).
///
/// The value comes from the command line, else from the variable `env`, else from `fallback`. An option that is no
/// flag, optional or vector and gets no value in any of these ways is a usage error.
template <class T>
struct Option {
    using Single = typename OptionShape<T>::Single;
    using Literal = std::conditional_t<std::integral<Single>, Single, std::string_view>;

    /// Without the leading hyphens.
    std::string_view name;
    std::optional<Literal> fallback{};
    std::string_view env{};
    std::string_view help{};
    Form form = Form::Named;

    operator OptionRule() const {
        OptionRule rule{name, ValueKind::Text, form, 0, IS_SINGLE && !fallback, IS_LIST, std::nullopt, env, help};
        if constexpr (std::same_as<T, bool>) {
            rule.kind = ValueKind::Flag;
            rule.required = false;
            rule.fallback = fallback.value_or(false) ? "true" : "false";
        } else if constexpr (std::integral<Single>) {
            static_assert(std::is_unsigned_v<Single> && !std::same_as<Single, bool>);
            rule.kind = ValueKind::Number;
            rule.largest = std::numeric_limits<Single>::max();
            if (fallback) rule.fallback = std::to_string(*fallback);
        } else {
            if (std::same_as<Single, Path>) rule.kind = ValueKind::Path;
            if (fallback) rule.fallback = std::string(*fallback);
        }
        return rule;
    }

    /// `texts` must be what the parser accepted for this option.
    T convert(std::span<const SecretText> texts) const {
        if constexpr (IS_LIST) {
            T values;
            for (const SecretText& text : texts) values.push_back(convert_one(text.reveal()));
            return values;
        } else {
            return texts.empty() ? T{} : T(convert_one(texts.front().reveal()));
        }
    }

private:
    static constexpr bool IS_SINGLE = std::same_as<T, Single>;
    static constexpr bool IS_LIST = std::same_as<T, std::vector<Single>>;

    static Single convert_one(std::string_view text) {
        if constexpr (std::same_as<Single, bool>) {
            return text == "true";
        } else if constexpr (std::integral<Single>) {
            return parse_unsigned<Single>(text).value();
        } else if constexpr (std::same_as<Single, Path>) {
            return path_from_text(text);
        } else {
            return Single(text);
        }
    }
};

/// The values that a command line gave to the options of one command.
class OptionValues {
public:
    /// Panics when the command does not list `option`.
    template <class T>
    T operator[](const Option<T>& option) const {
        return option.convert(texts_of(option));
    }

    void add(const OptionRule& rule, std::vector<SecretText> texts);

private:
    struct Entry {
        OptionRule rule;
        std::vector<SecretText> texts;
    };

    std::span<const SecretText> texts_of(const OptionRule& rule) const;

    std::vector<Entry> entries_;
};

}  // namespace kov::cli
