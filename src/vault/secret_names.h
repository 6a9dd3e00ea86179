#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

/// The four secrets that a node keeps of its own.
namespace kov::vault {

inline constexpr std::string_view MIX_KEY = "mix-key";
inline constexpr std::string_view LINK_IDENTITY = "link-identity";
inline constexpr std::string_view AUTHORITY_XMSS = "authority-xmss";
inline constexpr std::string_view AUTHORITY_SLH = "authority-slh";

inline constexpr std::array NODE_SECRET_NAMES{MIX_KEY, LINK_IDENTITY, AUTHORITY_XMSS, AUTHORITY_SLH};

constexpr bool is_node_secret_name(std::string_view name) {
    return std::ranges::find(NODE_SECRET_NAMES, name) != NODE_SECRET_NAMES.end();
}

constexpr bool node_secret_size_ok(std::string_view name, size_t size) {
    if (name == AUTHORITY_SLH) return size == 72;
    return is_node_secret_name(name) && (size == 32 || size == 64);
}

}  // namespace kov::vault
