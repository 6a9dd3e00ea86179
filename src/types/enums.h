#pragma once

#include <cstdint>

#include "base/json/declare.h"

/// Digests take the number of an enumeration; JSON and messages take its name, which json::name_of() gives.
namespace kov::types {

enum class Mode : uint8_t { Open, Baseline, Hodl, Recovery };
KOV_JSON_ENUM(Mode, "Open", "Baseline", "Hodl", "Recovery");

enum class ChainNet : uint8_t { Lab, Testnet };
KOV_JSON_ENUM(ChainNet, "lab", "testnet");

enum class MediaKind : uint8_t { Text, Picture, Video };
KOV_JSON_ENUM(MediaKind, "text", "picture", "video");

/// Whether a node's text store keeps every body or only its slice of them.
enum class StoreRole : uint8_t { Full, Mini };
KOV_JSON_ENUM(StoreRole, "full", "mini");

}  // namespace kov::types
