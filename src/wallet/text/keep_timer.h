#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/path.h"
#include "types/keep.h"

/// "text_keep.json": how long a wallet's bare texts are kept when a message names no time of its own.
namespace kov::wallet {

/// parse_keep_duration(), with an error that lists the choices.
Result<types::KeepDuration> choose_keep_duration(std::string_view name);

Result<void> set_text_keep_timer(const Path& data, std::string_view slot, std::string_view name);

/// 14 days unless the wallet has a usable setting.
types::KeepDuration load_text_keep_timer(const Path& data, std::string_view slot);

}  // namespace kov::wallet
