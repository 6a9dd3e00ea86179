#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/clock.h"
#include "wallet/keystore.h"
#include "wallet/sync.h"
#include "wallet/text/inbox.h"

namespace kov::wallet {

/// Keeps a wallet and its chain open, and looks for what has arrived.
class ArrivalWatch {
public:
    /// What the wallet holds now is never announced.
    static Result<ArrivalWatch> start(const Path& data, std::string_view slot, const SecretText& password,
                                      const NodeOpener& open_node);

    /// Whether anything has arrived since the last poll that succeeded. It costs what the new blocks cost.
    Result<bool> poll();

private:
    ArrivalWatch(const Path& data, std::string_view slot, const SecretText& password, KeystoreFile keystore,
                 SyncedWallet wallet);

    /// Tries the password once on each new keystore. Trying again would soon lock out an owner who has changed it.
    Result<void> follow_keystore();

    Path data_;
    std::string slot_;
    SecretText password_;
    KeystoreFile tried_keystore_;
    Result<void> tried_outcome_;
    SyncedWallet wallet_;
    TextScanner texts_;
};

enum class WatchEvent {
    ready,
    /// Reported 8 to 60 seconds late, at random, so that an onlooker cannot tie it to a block.
    arrived,
    /// A poll failed; the watch goes on.
    retry,
};

/// Polls every `every_seconds`, or every second for 0, for as long as `report` returns true.
void wallet_watch(ArrivalWatch& watch, std::uint64_t every_seconds, const platform::Clock& clock,
                  const std::function<bool(WatchEvent)>& report);

}  // namespace kov::wallet
