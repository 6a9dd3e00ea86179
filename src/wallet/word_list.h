#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

/// The English word list of BIP-39, in lower case. Only the list is used, not that standard's checksum or derivation.
namespace kov::wallet {

inline constexpr std::size_t BITS_PER_WORD = 11;
inline constexpr std::size_t WORD_LIST_SIZE = std::size_t{1} << BITS_PER_WORD;

std::string_view word_at(std::size_t index);
std::optional<std::size_t> index_of_word(std::string_view word);

}  // namespace kov::wallet
