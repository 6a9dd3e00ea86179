#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/path.h"

/// A data folder holds any number of wallets, each in a slot with a short name. The slot "default" is the folder
/// "wallet"; any other is the folder of its name below "wallets".
namespace kov::wallet {

inline constexpr std::string_view DEFAULT_SLOT = "default";

/// The trimmed name, if it is 1 to 64 of the characters A-Z, a-z, 0-9, '_' and '-', and names no device.
Result<std::string_view> check_wallet_slot(std::string_view slot);

/// The one spelling under which a slot is recorded and compared, in the mesh registry and the miner's settings too:
/// trimmed and, where file names ignore case, in the case that its folder has. What is no slot name stays as it is.
std::string slot_spelling(const Path& data, std::string_view slot);

/// These two only build the path.
Result<Path> wallet_dir(const Path& data, std::string_view slot);
Result<Path> keystore_path(const Path& data, std::string_view slot);

/// The slots that hold a keystore, sorted. What cannot be read is left out.
std::vector<std::string> list_wallet_slots(const Path& data);

/// Deletes, as far as it can, the files in which a wallet's notes and texts could lie about. This program keeps none:
/// it reads them from the chain each time.
void purge_wallet_state_files(const Path& data, std::string_view slot);

}  // namespace kov::wallet
