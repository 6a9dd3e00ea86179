#include "base/hex.h"
#include "base/json/json.h"
#include "base/json/value.h"
#include "base/utf8.h"
#include "cli/commands/miner.h"
#include "cli/commands/wallet.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "miner/config.h"
#include "miner/economy.h"
#include "miner/payout.h"
#include "node/governance/media_fees.h"
#include "platform/file.h"
#include "wallet/account.h"
#include "wallet/mesh.h"
#include "wallet/slots.h"

namespace kov::cli {
namespace {

constexpr Option<bool> MINE_ONLY{
    .name = "mine-only", .fallback = true, .help = "Record that coins come only from mining", .form = Form::FlagOrWord};
constexpr Option<std::uint64_t> MAX_SUPPLY{
    .name = "max-supply", .fallback = miner::DEFAULT_MAX_SUPPLY, .help = "The supply limit to record, in base units"};
constexpr Option<std::uint32_t> ECONOMY_DIFFICULTY{
    .name = "difficulty", .fallback = types::MIN_WORK_BITS, .help = OPTIONAL_DIFFICULTY.help};
constexpr Option<std::string> SEALER_ADDRESS{
    .name = "address", .fallback = "", .help = "Payment address. Empty clears the sealer"};
constexpr Option<std::string> NEW_SLOT{.name = "wallet", .fallback = "miner", .help = "Slot name for the new wallet"};
constexpr Option<std::uint32_t> NEW_WALLET_DIFFICULTY{
    .name = "difficulty", .fallback = 16, .help = OPTIONAL_DIFFICULTY.help};
constexpr Option<std::optional<std::string>> PAYOUT_SLOT{.name = "wallet", .help = "Slot of the wallet to pay"};
constexpr Option<std::optional<std::string>> PAYOUT_ADDRESS{.name = "address", .help = "Payment address to pay"};

Result<void> set_economy(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    const types::Economy saved = KOV_TRY(miner::change_economy(call.data, [&](types::Economy& economy) {
        economy.version = types::Economy().version;
        economy.mine_only = call[MINE_ONLY];
        economy.max_supply = call[MAX_SUPPLY];
        economy.reward_per_block = call[REWARD];
        economy.difficulty_bits = call[ECONOMY_DIFFICULTY];
    }));
    print_line(json::to_compact(json::Object{{"economy", json::to_value(saved)},
                                             {"ok", true},
                                             {"rule", "all coins come from verified mining when mine_only=true"}}));
    return {};
}

/// A fee needs somebody to be paid to.
Result<void> require_free_media(node::NodeState& node) {
    const types::MediaFeeSchedule fees = KOV_TRY(node::load_media_fee_schedule(node.governor()));
    const types::MediaRates free;
    if (fees.live == free && (!fees.pending || fees.pending->rates == free)) return {};
    return fail("turn media fees to free before clearing the sealer");
}

Result<void> set_sealer(const Invocation& call) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    const std::string address(trim(call[SEALER_ADDRESS]));
    if (!address.empty()) {
        KOV_TRY(types::parse_payment_address(address));
    } else if (!KOV_TRY(miner::load_economy(call.data)).sealer_address.empty()) {
        KOV_TRY(require_free_media(node));
    }
    KOV_TRY(miner::change_economy(call.data, [&](types::Economy& economy) { economy.sealer_address = address; }));
    print_line(json::to_compact(json::Object{
        {"ok", true}, {"rule", "media fees and half of each mined block go to this address"}, {"sealer", address}}));
    return {};
}

json::Object connection_report(const types::MinerConfig& config) {
    return {{"connected", true},
            {"miner", json::to_value(config)},
            {"ok", true},
            {"payout_address", config.payout_address},
            {"payout_wallet", config.payout_wallet.empty() ? json::Value() : config.payout_wallet}};
}

Result<void> new_wallet(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    const std::string slot = call[NEW_SLOT];
    if (KOV_TRY(slot_exists(call.data, slot))) {
        return fail("wallet slot '{0}' already exists. Use: miner connect --wallet {0} --pass ...", slot);
    }
    const wallet::CreatedWallet created = KOV_TRY(wallet::create_wallet(call.data, slot, call[WALLET_PASS]));
    print_backup_once(created.backup);
    KOV_TRY(wallet::mesh_connect_wallet(call.data, slot, created.keys));

    const types::MinerConfig saved = KOV_TRY(miner::change_miner_config(call.data, [&](types::MinerConfig& config) {
        miner::connect_payout(config, call.data, slot, created.keys.payment_address);
        config.reward_per_block = call[REWARD];
        config.difficulty_bits = call[NEW_WALLET_DIFFICULTY];
    }));
    const types::Economy economy = KOV_TRY(make_mine_only(call.data, call[REWARD], call[NEW_WALLET_DIFFICULTY]));

    json::Object report = connection_report(saved);
    report["address_id"] = to_hex(created.keys.address_id);
    report["economy"] = json::to_value(economy);
    report["next"] = "miner run / miner race";
    print_line(json::to_compact(report));
    return {};
}

Result<std::string> checked_address(const Invocation& call, const std::string& address) {
    KOV_TRY(types::parse_payment_address(address));
    const std::optional<std::string> slot = call[PAYOUT_SLOT];
    if (!slot) return address;
    const std::optional<SecretText> password = call[OPTIONAL_WALLET_PASS];
    if (!password) return fail("--pass required to bind local --wallet with --address");
    if (!KOV_TRY(slot_exists(call.data, *slot))) return fail("wallet '{}' not found", *slot);
    if (KOV_TRY(miner::unlock_payout_address(call.data, *slot, *password)).payment_address != address) {
        return fail("local wallet '{}' address does not match --address", *slot);
    }
    return address;
}

Result<std::string> address_of_slot(const Invocation& call) {
    const std::optional<std::string> slot = call[PAYOUT_SLOT];
    if (!slot) return fail("connect requires --wallet <slot> or --address KOV...");
    const std::optional<SecretText> password = call[OPTIONAL_WALLET_PASS];
    if (!password) return fail("--pass required when connecting a local --wallet slot");
    if (!KOV_TRY(slot_exists(call.data, *slot))) {
        return fail("wallet '{0}' not found. Create it first: miner new-wallet --wallet {0} --pass ...", *slot);
    }
    return KOV_TRY(miner::unlock_payout_address(call.data, *slot, *password)).payment_address;
}

Result<void> connect(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    KOV_TRY(miner::load_miner_config(call.data));
    const std::optional<std::string> given = call[PAYOUT_ADDRESS];
    const std::string address = KOV_TRY(given ? checked_address(call, *given) : address_of_slot(call));
    const types::MinerConfig saved = KOV_TRY(miner::change_miner_config(call.data, [&](types::MinerConfig& config) {
        miner::connect_payout(config, call.data, call[PAYOUT_SLOT].value_or(""), address);
        config.reward_per_block = call[OPTIONAL_REWARD].value_or(config.reward_per_block);
        config.difficulty_bits = call[OPTIONAL_DIFFICULTY].value_or(config.difficulty_bits);
    }));
    print_line(json::to_compact(connection_report(saved)));
    return {};
}

std::optional<std::uint64_t> payout_balance(const Invocation& call, std::string_view slot,
                                            const node::ChainView& chain) {
    if (slot.empty()) return std::nullopt;
    wallet::purge_wallet_state_files(call.data, slot);
    const std::optional<SecretText> password = call[OPTIONAL_WALLET_PASS];
    if (!password) return std::nullopt;
    const auto holdings = miner::PayoutWallet(wallet::open_wallet(call.data, slot, *password)).holdings(chain);
    return holdings ? std::optional(holdings->balance) : std::nullopt;
}

Result<void> status(const Invocation& call) {
    const types::MinerConfig config = KOV_TRY(miner::load_miner_config(call.data));
    const types::Economy economy = KOV_TRY(miner::load_economy(call.data));
    const node::NodeState node = KOV_TRY(open_node(call.data));
    print_line(json::to_compact(json::Object{
        {"connected", config.connected},
        {"economy", json::to_value(economy)},
        {"height", node.ledger.height},
        {"miner", json::to_value(config)},
        {"ok", true},
        {"payout_address", config.payout_address},
        {"payout_balance", payout_balance(call, config.payout_wallet, node.view)},
        {"ready_to_mine", config.connected && !config.payout_address.empty()},
    }));
    return {};
}

}  // namespace

Result<bool> slot_exists(const Path& data, std::string_view slot) {
    return platform::path_exists(KOV_TRY(wallet::keystore_path(data, slot)));
}

Result<types::Economy> make_mine_only(const Path& data, std::optional<std::uint64_t> reward,
                                      std::optional<std::uint32_t> difficulty) {
    return miner::change_economy(data, [&](types::Economy& economy) {
        economy.mine_only = true;
        economy.reward_per_block = reward.value_or(economy.reward_per_block);
        economy.difficulty_bits = difficulty.value_or(economy.difficulty_bits);
    });
}

Command miner_economy_command() {
    return {.name = "economy",
            .about = "Configure mine-only economy + max supply (all coins from work)",
            .options = {MINE_ONLY, MAX_SUPPLY, REWARD, ECONOMY_DIFFICULTY},
            .run = set_economy};
}

Command miner_sealer_command() {
    return {.name = "sealer",
            .about = "Durable node that receives media fees and half of each mined block",
            .options = {SEALER_ADDRESS},
            .run = set_sealer};
}

Command miner_new_wallet_command() {
    return {.name = "new-wallet",
            .about = "Create a NEW local wallet, then connect it as miner payout",
            .options = {WALLET_PASS, NEW_SLOT, REWARD, NEW_WALLET_DIFFICULTY},
            .run = new_wallet};
}

Command miner_connect_command() {
    return {.name = "connect",
            .about = "Connect an EXISTING local wallet slot or address as miner payout",
            .options = {OPTIONAL_WALLET_PASS, PAYOUT_SLOT, PAYOUT_ADDRESS, OPTIONAL_REWARD, OPTIONAL_DIFFICULTY},
            .run = connect};
}

Command miner_status_command() {
    return {.name = "status",
            .about = "Show the miner's settings and payout. With --pass, also its balance",
            .options = {OPTIONAL_WALLET_PASS},
            .run = status};
}

}  // namespace kov::cli
