#include "wallet/word_list.h"

#include <algorithm>
#include <vector>

#include "base/panic.h"
#include "base/utf8.h"

namespace kov::wallet {
namespace {

const std::vector<std::string_view>& words() {
    static const std::vector<std::string_view> list = split_words(
#include "english.txt.inc"
    );
    ensure(list.size() == WORD_LIST_SIZE, "the word list is damaged");
    return list;
}

}  // namespace

std::string_view word_at(std::size_t index) {
    return words().at(index);
}

std::optional<std::size_t> index_of_word(std::string_view word) {
    const auto& sorted = words();
    const auto found = std::ranges::lower_bound(sorted, word);
    if (found == sorted.end() || *found != word) return std::nullopt;
    return static_cast<std::size_t>(found - sorted.begin());
}

}  // namespace kov::wallet
