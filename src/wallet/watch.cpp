#include "wallet/watch.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "platform/random.h"
#include "vault/lockout.h"
#include "wallet/account.h"
#include "wallet/slots.h"

namespace kov::wallet {
namespace {

constexpr std::uint64_t SHORTEST_DELAY_SECONDS = 8;
constexpr std::uint64_t LONGEST_DELAY_SECONDS = 60;

std::chrono::seconds random_delay() {
    const std::uint64_t choices = LONGEST_DELAY_SECONDS - SHORTEST_DELAY_SECONDS + 1;
    return std::chrono::seconds(SHORTEST_DELAY_SECONDS + platform::random_array<1>().front() % choices);
}

Result<KeystoreFile> read_slot_keystore(const Path& data, std::string_view slot) {
    return read_keystore(KOV_TRY(keystore_path(data, slot)));
}

}  // namespace

ArrivalWatch::ArrivalWatch(const Path& data, std::string_view slot, const SecretText& password, KeystoreFile keystore,
                           SyncedWallet wallet)
    : data_(data), slot_(slot), password_(password), tried_keystore_(std::move(keystore)), wallet_(std::move(wallet)) {
    texts_.skip_present(wallet_.node);
}

Result<ArrivalWatch> ArrivalWatch::start(const Path& data, std::string_view slot, const SecretText& password,
                                         const NodeOpener& open_node) {
    // Read first, so that a change during the opening still counts as a change. The opening reports what is wrong.
    KeystoreFile keystore = read_slot_keystore(data, slot).value_or(KeystoreFile());
    SyncedWallet wallet = KOV_TRY(wallet_sync_notes(data, slot, password, open_node));
    return ArrivalWatch(data, slot, password, std::move(keystore), std::move(wallet));
}

Result<bool> ArrivalWatch::poll() {
    purge_wallet_state_files(data_, slot_);
    KOV_TRY(follow_keystore());
    KOV_TRY(node::refresh_node(wallet_.node));
    return wallet_.catch_up() + texts_.update(wallet_.keys.material, wallet_.node) > 0;
}

Result<void> ArrivalWatch::follow_keystore() {
    KeystoreFile keystore = KOV_TRY(read_slot_keystore(data_, slot_));
    if (keystore == tried_keystore_) return tried_outcome_;

    auto keys = open_wallet(data_, slot_, password_);
    // Under a lock-out the password was not tried, so the one try is still to come.
    if (!keys && vault::is_lockout_error(keys.error())) return fail(keys.error());
    tried_keystore_ = std::move(keystore);
    tried_outcome_ = keys ? Result<void>() : fail(keys.error());
    if (keys && keys->seed != wallet_.keys.seed) {
        wallet_.keys = *std::move(keys);
        wallet_.scanner = {};
        texts_ = {};
    }
    return tried_outcome_;
}

void wallet_watch(ArrivalWatch& watch, std::uint64_t every_seconds, const platform::Clock& clock,
                  const std::function<bool(WatchEvent)>& report) {
    const std::chrono::seconds interval(std::max(saturating_cast<std::uint32_t>(every_seconds), 1U));
    for (bool going = report(WatchEvent::ready); going;) {
        clock.sleep(interval);
        const Result<bool> arrived = watch.poll();
        if (!arrived) {
            going = report(WatchEvent::retry);
        } else if (*arrived) {
            clock.sleep(random_delay());
            going = report(WatchEvent::arrived);
        }
    }
}

}  // namespace kov::wallet
