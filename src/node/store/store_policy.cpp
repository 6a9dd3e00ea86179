#include "node/store/store_policy.h"

#include "base/arithmetic.h"
#include "base/json/json.h"
#include "hash/blake2s.h"
#include "platform/random.h"
#include "platform/whole_file.h"
#include "types/keep.h"

namespace kov::node {

KOV_JSON_RECORD(StorePolicy, KOV_FIELD(role), KOV_FIELD(id));

namespace {

constexpr std::uint64_t MINI_KEEPS_ALL_SECS = 48 * types::HOUR_SECS;
constexpr std::uint32_t MINI_KEEPS_ONE_IN = 10;

Path policy_path(const Path& data) {
    return data / "store-role.json";
}

std::optional<StorePolicy> read_policy(const Path& data) {
    const auto text = platform::read_text_file(policy_path(data));
    if (!text) return std::nullopt;
    const auto policy = json::parse<StorePolicy>(*text);
    return policy && !all_zero(policy->id) ? std::optional(*policy) : std::nullopt;
}

bool is_in_slice(const Bytes32& store_id, const types::TextBind& bind) {
    const Bytes32 digest = hash::Blake2s("kov.store.slice.v1").update(store_id).update(bind).finish();
    return load_le<std::uint32_t>(digest) % MINI_KEEPS_ONE_IN == 0;
}

}  // namespace

StorePolicy load_store_policy(const Path& data) {
    if (const auto policy = read_policy(data)) return *policy;
    const StorePolicy fresh{.id = platform::random_array<32>()};
    // Processes that open a new folder together must agree on one id.
    if (platform::create_file_atomic(policy_path(data), bytes_of(json::to_pretty(fresh))).value_or(false)) return fresh;
    if (const auto policy = read_policy(data)) return *policy;
    ignore_failure(save_store_policy(fresh, data));
    return fresh;
}

Result<void> save_store_policy(const StorePolicy& policy, const Path& data) {
    return platform::write_file_atomic(policy_path(data), json::to_pretty(policy));
}

bool store_keeps_body(const StorePolicy& policy, std::uint64_t sent_at, std::uint64_t latest_block_time,
                      const types::TextBind& bind) {
    return policy.role == types::StoreRole::Full || saturating_sub(latest_block_time, sent_at) <= MINI_KEEPS_ALL_SECS ||
           is_in_slice(policy.id, bind);
}

}  // namespace kov::node
