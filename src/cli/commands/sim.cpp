#include "base/hex.h"
#include "base/json/json.h"
#include "cli/commands/commands.h"
#include "cli/commands/miner.h"
#include "cli/commands/wallet.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "miner/economy.h"
#include "miner/hashrate_race.h"
#include "wallet/account.h"
#include "wallet/mesh.h"
#include "wallet/slots.h"

namespace kov::cli {
namespace {

constexpr Option<std::uint32_t> SPAWN_COUNT{.name = "count", .fallback = 3, .help = "How many wallets to make"};
constexpr Option<std::uint32_t> ADD_COUNT{.name = "count", .fallback = 1, .help = SPAWN_COUNT.help};
constexpr Option<std::uint64_t> SPAWN_FAUCET{
    .name = "faucet", .fallback = 0, .help = "Free mint amount (0 default; refused if economy.mine_only)"};
constexpr Option<std::uint64_t> ADD_FAUCET{.name = "faucet", .fallback = 0, .help = "Ignored: coins come from mining"};
constexpr Option<std::uint64_t> VALUE{.name = "value", .fallback = 10'000, .help = "Base units that each wallet sends"};
constexpr Option<std::uint32_t> TICKS{.name = "ticks", .fallback = 8, .help = "How many blocks to race"};
constexpr Option<std::uint64_t> DELAY{
    .name = "delay-ms", .fallback = 0, .help = "Kept for script compat; race is CPU-bound so delay is unused"};
constexpr Option<std::string> POWERS{
    .name = "power", .fallback = "", .help = "Comma list slot=power e.g. w0=4,w1=1 (default power=1)"};

constexpr char SLOT_LETTER = 'w';

Result<void> spawn_sim_wallets(const Invocation& call, std::uint32_t first, std::uint32_t count, std::uint64_t faucet) {
    KOV_TRY(ensure_node_folder(call.data));
    for (std::uint32_t made = 0; made < count; ++made) {
        const std::string slot = fmt::format("{}{}", SLOT_LETTER, first + made);
        const wallet::WalletKeys keys = KOV_TRY(wallet::create_wallet(call.data, slot, call[WALLET_PASS])).keys;
        KOV_TRY(wallet::mesh_connect_wallet(call.data, slot, keys));
        if (faucet != 0) print_line("faucet ignored. Coins come from mining.");
        print_line("spawned slot={} address_id={} payment_address={}", slot, to_hex(keys.address_id),
                   keys.payment_address);
    }
    print_line(json::to_pretty(KOV_TRY(wallet::load_mesh_registry(call.data))));
    return {};
}

std::optional<std::uint32_t> highest_sim_slot_index(std::span<const std::string> slots) {
    std::optional<std::uint32_t> highest;
    for (const std::string_view slot : slots) {
        if (slot.starts_with(SLOT_LETTER)) highest = std::max(highest, parse_unsigned<std::uint32_t>(slot.substr(1)));
    }
    return highest;
}

Result<void> spawn(const Invocation& call) {
    return spawn_sim_wallets(call, 0, call[SPAWN_COUNT], call[SPAWN_FAUCET]);
}

Result<void> add(const Invocation& call) {
    const std::optional<std::uint32_t> highest = highest_sim_slot_index(wallet::list_wallet_slots(call.data));
    return spawn_sim_wallets(call, highest ? *highest + 1 : 0, call[ADD_COUNT], call[ADD_FAUCET]);
}

Result<void> status(const Invocation& call) {
    const types::MeshRegistry mesh = KOV_TRY(wallet::load_mesh_registry(call.data));
    print_line(json::to_compact(
        json::Object{{"mesh", json::to_value(mesh)}, {"slots", wallet::list_wallet_slots(call.data)}}));
    return {};
}

/// Anyone who can write the registry could name an address there, so each wallet is paid at the one that its keys give.
Result<std::vector<wallet::WalletKeys>> open_mesh_wallets(const Invocation& call, const types::MeshRegistry& mesh) {
    std::vector<wallet::WalletKeys> opened;
    opened.reserve(mesh.wallets.size());
    for (const types::MeshWallet& member : mesh.wallets) {
        opened.push_back(KOV_TRY(wallet::open_wallet(call.data, member.name, call[WALLET_PASS])));
    }
    return opened;
}

/// Each wallet's holdings. A payment that is only queued changes none, so the scan before it serves for the report.
Result<std::vector<wallet::Holdings>> pay_in_a_ring(const Invocation& call, const types::MeshRegistry& mesh) {
    std::vector<wallet::WalletKeys> ring = KOV_TRY(open_mesh_wallets(call, mesh));
    std::vector<std::string> addresses;
    addresses.reserve(ring.size());
    for (const wallet::WalletKeys& keys : ring) addresses.push_back(keys.payment_address);

    std::optional<node::NodeState> passed_on(KOV_TRY(open_node(call.data)));
    std::vector<wallet::Holdings> holdings;
    for (std::size_t index = 0; index < ring.size(); ++index) {
        wallet::SyncedWallet payer{std::move(ring[index]), std::move(*passed_on)};
        const std::string& payee = addresses[(index + 1) % ring.size()];
        KOV_TRY(send_and_report(payer, mesh.wallets[index].name, payee, call[VALUE], {}));
        holdings.push_back(payer.scanner.holdings());
        passed_on.emplace(std::move(payer.node));
    }
    return holdings;
}

Result<void> round(const Invocation& call) {
    const types::MeshRegistry mesh = KOV_TRY(wallet::load_mesh_registry(call.data));
    if (mesh.wallets.size() < 2) return fail("sim round needs >=2 connected wallets in mesh.json");

    const std::vector<wallet::Holdings> holdings = KOV_TRY(pay_in_a_ring(call, mesh));
    json::Object balances;
    for (std::size_t index = 0; index < holdings.size(); ++index) {
        print_line(wallet::scan_report_line(mesh.wallets[index].name, holdings[index]));
        balances[mesh.wallets[index].name] = holdings[index].balance;
    }
    print_line(json::to_compact(json::Object{{"balances", balances}}));
    return {};
}

Result<void> mine(const Invocation& call) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    if (call[REWARD] == 0) return fail("reward must be > 0");
    const types::Economy economy = KOV_TRY(make_mine_only(call.data, call[REWARD], call[OPTIONAL_DIFFICULTY]));
    const types::MeshRegistry mesh = KOV_TRY(wallet::load_mesh_registry(call.data));
    if (mesh.wallets.empty()) return fail("sim mine needs connected wallets (sim spawn / wallet new first)");

    const miner::PowerMap powers = miner::parse_power_pairs(call[POWERS]);
    std::vector<wallet::WalletKeys> keys = KOV_TRY(open_mesh_wallets(call, mesh));
    std::vector<miner::Contestant> contestants;
    contestants.reserve(keys.size());
    for (std::size_t index = 0; index < keys.size(); ++index) {
        contestants.emplace_back(mesh.wallets[index].name, std::move(keys[index]), powers);
    }
    return race_and_report(node, contestants, call[TICKS], economy.difficulty_bits);
}

}  // namespace

Command sim_command() {
    return {.name = "sim",
            .about = "Multi-wallet lab simulation (spawn mesh, round-robin sends)",
            .subcommands = {
                {.name = "spawn",
                 .about = "Create N wallets w0.. on shared chain (default: no free mint)",
                 .options = {SPAWN_COUNT, WALLET_PASS, SPAWN_FAUCET},
                 .run = spawn},
                {.name = "add",
                 .about = "Add M more wallets (next free wN ids)",
                 .options = {ADD_COUNT, WALLET_PASS, ADD_FAUCET},
                 .run = add},
                {.name = "status", .about = "Show the connected wallets and all wallet slots", .run = status},
                {.name = "round",
                 .about = "Ring send: each wallet sends `value` to the next, then all scan",
                 .options = {WALLET_PASS, VALUE},
                 .run = round},
                {.name = "mine",
                 .about = "Competitive hashrate race among mesh wallets (winner gets mined coins)",
                 .options = {WALLET_PASS, TICKS, REWARD, DELAY, OPTIONAL_DIFFICULTY, POWERS},
                 .run = mine},
            }};
}

}  // namespace kov::cli
