// small_network SEED STEPS
//
// Four sealers mine, pay, text, sync and push on one clock, while they are killed, restarted and cut off from each
// other. Then the network heals and must agree. Prints what happened as JSON, or the broken promise and the last steps.
//
// The seed fixes the dice. Keys and nonces are random, so a second run takes a like path but not the same one.

#include <fmt/core.h>

#include <deque>
#include <map>
#include <random>

#include "base/json/json.h"
#include "base/json/value.h"
#include "base/text.h"
#include "miner/config.h"
#include "miner/join.h"
#include "net/push.h"
#include "net/sync.h"
#include "node/governance/sealer_offers.h"
#include "node/node_files.h"
#include "platform/process.h"
#include "platform/whole_file.h"
#include "support/blocks.h"
#include "support/chain_maker.h"
#include "support/fakes.h"
#include "support/loopback.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "wallet/payment.h"
#include "wallet/text/inbox.h"
#include "wallet/text/send.h"

namespace kov::test {
namespace {

constexpr std::size_t SEALERS = 4;
/// Of the first era, which no run leaves.
constexpr std::uint64_t REWARD = 500'000'000;
constexpr std::string_view SLOT = "default";
constexpr std::int64_t UNLIMITED = std::numeric_limits<std::int64_t>::max();
/// Far more than a cycle of the join loop prints, besides its "pushed height" lines.
constexpr std::size_t MAX_MINER_LINES = 40;
constexpr std::size_t STORY_LINES = 80;

/// The way from one sealer to another's listener. It breaks once a given number of bytes has passed.
class Wire {
public:
    std::string address() const { return entrance_.address(); }

    /// An empty target leads nowhere.
    void lay(std::string target, std::int64_t bytes) {
        const std::scoped_lock guard(mutex_);
        target_ = std::move(target);
        bytes_left_ = bytes;
    }

private:
    void carry(platform::TcpStream caller, const std::stop_token& stop) {
        std::unique_lock guard(mutex_);
        auto listener = platform::TcpStream::connect(target_, std::chrono::minutes(1));
        guard.unlock();
        if (!listener) return;
        const std::stop_callback on_stop(stop, [&] { caller.shut_down(); });
        const std::jthread answers([&] { pump(*listener, caller); });
        pump(caller, *listener);
    }

    void pump(platform::TcpStream& from, platform::TcpStream& to) {
        Bytes buffer(1 << 16);
        while (const std::size_t size = from.read_some(buffer).value_or(0)) {
            if ((bytes_left_ -= static_cast<std::int64_t>(size)) < 0 || !to.write_all({buffer.data(), size})) break;
        }
        to.shut_down();
    }

    std::mutex mutex_;
    std::string target_;
    std::atomic<std::int64_t> bytes_left_ = 0;
    const Loopback entrance_{[this](auto socket, const auto& stop) { carry(std::move(socket), stop); }};
};

/// What a machine runs for long, and loses when it is killed. Each has its own node, as a process would.
struct Services {
    node::NodeState served;
    wallet::SyncedWallet wallet;
    Loopback listener;
};

struct Machine {
    std::size_t number = 0;
    TempFolder folder;
    wallet::WalletKeys keys = wallet::derive_wallet_key_set(wallet::WalletSeed(filled_with(std::uint8_t(number + 1))));
    std::unique_ptr<Services> services;
    std::array<Wire, SEALERS> wires;
    std::uint64_t island = 0;
    bool is_mining = false;

    /// Only reads the folder.
    std::unique_ptr<node::ChainStore> witness;
    std::vector<node::SharedBlock> last_seen;
    /// The acknowledged texts to this machine's wallet that outlast the run.
    std::set<std::string> texts_due;
};

struct Killed {};

node::Work work_of(std::span<const node::SharedBlock> blocks) {
    node::Work work = 0;
    for (const node::SharedBlock& block : blocks) work += block->work();
    return work;
}

class Network {
public:
    explicit Network(std::uint64_t seed) : dice_(seed) {}

    void run(std::uint64_t steps) {
        found();
        for (std::uint64_t step = 0; step < steps; ++step) take_step();
        heal();
        check_agreement();
        // Texts and spends of abandoned branches, and of blocks that never were, are still in the queues.
        for (Machine& machine : machines_) join_undisturbed(machine, machines_[(machine.number + 1) % SEALERS]);
        spread_from(machines_[0]);
        for (Machine& machine : machines_) sync_with_all(machine);
        check_agreement();
        check_wallets();
    }

    void print_figures() const { fmt::print("{}\n", json::to_compact(json::Object(figures_.begin(), figures_.end()))); }

    void print_story() const {
        for (const std::string& line : story_) fmt::print(stderr, "{}\n", line);
    }

private:
    std::uint64_t below(std::uint64_t bound) { return dice_() % bound; }
    Machine& other_than(const Machine& machine) {
        return machines_[(machine.number + 1 + below(SEALERS - 1)) % SEALERS];
    }

    void tell(const Machine& machine, std::string_view event) {
        story_.push_back(fmt::format("{:>6} s, sealer {}: {}", clock_.now() - GENESIS_TIME, machine.number, event));
        if (story_.size() > STORY_LINES) story_.pop_front();
    }

    void count(const Machine& machine, const std::string& event) {
        tell(machine, event);
        ++figures_[event];
    }

    Result<node::NodeState> open(const Path& data) { return node::open_node_in_folder(data, {.clock = &clock_}); }
    node::NodeState open(const Machine& machine) { return must(open(machine.folder.path())); }

    void found() {
        node::NodeState founder = open(machines_[0]);
        mine_block(founder, wallet::payment_address_of(machines_[0].keys.material));
        for (Machine& machine : machines_) {
            const Path& data = machine.folder.path();
            node::NodeState node = open(machine);
            const auto offer = must(node::make_sealer_offer(node.authority, node.view, machine.keys.payment_address));
            must(node::change_pending_sealers(
                founder, [&](auto& joins) { return node::queue_sealer_join(joins, offer, founder.view.sealers()); }));
            must(miner::change_miner_config(
                data, [&](auto& config) { miner::connect_payout(config, data, "", machine.keys.payment_address); }));
            must(platform::write_file_atomic(data / "disk-room.txt", std::to_string(UNLIMITED)));
            machine.witness = std::make_unique<node::ChainStore>(data, types::ChainNet::Lab, clock_);
            start(machine);
        }
        for (Machine& machine : machines_) mine_block(founder, wallet::payment_address_of(machine.keys.material));
        spread_from(machines_[0]);
    }

    void start(Machine& machine) {
        node::NodeState served = open(machine);
        const net::PeerService service{.store = *served.chain_store, .context = listener_context_};
        machine.services.reset(new Services{std::move(served), {machine.keys, open(machine)}, Loopback(service)});
        lay_wires();
    }

    bool can_reach(const Machine& from, const Machine& to) const { return to.services && from.island == to.island; }

    void lay_wire(Machine& from, const Machine& to, std::int64_t bytes) {
        from.wires[to.number].lay(can_reach(from, to) ? to.services->listener.address() : "", bytes);
    }

    void lay_wires() {
        for (Machine& from : machines_) {
            for (const Machine& to : machines_) lay_wire(from, to, UNLIMITED);
        }
    }

    /// Tells whether the wire will hold. One in four breaks in the middle of the talk.
    bool lay_doubtful_wire(Machine& from, const Machine& to) {
        const bool breaks = below(4) == 0 && can_reach(from, to);
        lay_wire(from, to, breaks ? static_cast<std::int64_t>(below(std::uint64_t{16'384} << below(8))) : UNLIMITED);
        if (breaks) count(from, "frayed links");
        return can_reach(from, to) && !breaks;
    }

    void take_step() {
        using Action = void (Network::*)(Machine&);
        static constexpr std::pair<std::uint64_t, Action> PERCENTAGES[] = {
            {24, &Network::join}, {12, &Network::mine_alone}, {8, &Network::pay},  {14, &Network::text},
            {14, &Network::sync}, {12, &Network::push},       {7, &Network::kill}, {9, &Network::repartition}};
        clock_.advance(below(120));
        Machine& machine = machines_[below(SEALERS)];
        if (!machine.services) {
            count(machine, "restarts");
            start(machine);
        } else {
            const auto* action = PERCENTAGES;
            for (std::uint64_t roll = below(100); roll >= action->first; ++action) roll -= action->first;
            (this->*action->second)(machine);
        }
        for (Machine& watched : machines_) watch(watched);
    }

    void kill(Machine& machine) {
        count(machine, "kills");
        machine.services.reset();
        lay_wires();
    }

    void repartition(Machine& machine) {
        const std::uint64_t islands = 1 + below(3);
        for (Machine& moved : machines_) moved.island = below(islands);
        count(machine, "partitions");
        lay_wires();
    }

    /// Between two steps of a miner anything can happen on any machine, and the miner can be killed.
    void run_miner(Machine& machine, const std::function<void(const miner::Report&)>& work) {
        if (machine.is_mining) return;
        std::size_t lines = 0;
        const auto hear = [&](std::string_view line) {
            tell(machine, line);
            ensure(!line.contains("Restoring") && !line.contains("refused height"), "an honest block was refused");
            if (!line.starts_with("pushed height") && ++lines > MAX_MINER_LINES) throw Killed();
            if (!is_disturbed_) return;
            // A miner whose seed is out of reach would only wait.
            if (below(line.starts_with("not mining") ? 2 : 30) == 0) throw Killed();
            if (below(12) == 0) take_step();
        };
        machine.is_mining = true;
        try {
            work({hear, [](std::string_view warning) { panic(std::string(warning)); }});
        } catch (const Killed&) {
            ensure(is_disturbed_, "an undisturbed miner got no block onto its seed");
            count(machine, "miners killed");
        }
        machine.is_mining = false;
    }

    miner::SoloMiner miner_of(const Machine& machine) {
        return {must(miner::load_miner_config(machine.folder.path()))};
    }

    void mine_alone(Machine& machine) {
        run_miner(machine, [&](const miner::Report& report) {
            node::NodeState node = open(machine);
            miner::SoloMiner solo = miner_of(machine);
            must(miner::mine_one_block(node, solo, report));
        });
    }

    void join_seed(Machine& machine, const Machine& seed) {
        tell(machine, fmt::format("joins {}", seed.number));
        run_miner(machine, [&](const miner::Report& report) {
            const miner::JoinPlan plan{
                machine.wires[seed.number].address(), {1}, [&](auto& data) { return open(data); }};
            miner::miner_join_loop(open(machine), miner_of(machine), plan, report);
        });
    }

    void join(Machine& machine) {
        const Machine& seed = other_than(machine);
        lay_doubtful_wire(machine, seed);
        join_seed(machine, seed);
    }

    void join_undisturbed(Machine& machine, Machine& seed) {
        join_seed(machine, seed);
        watch(machine);
        watch(seed);
    }

    Result<net::SyncOutcome> sync_from(Machine& machine, const Machine& seed) {
        tell(machine, fmt::format("syncs from {}", seed.number));
        return net::sync_chain_from_seed(machine.wires[seed.number].address(), 0, *open(machine).chain_store);
    }

    void sync(Machine& machine) {
        const Machine& seed = other_than(machine);
        const bool must_succeed = lay_doubtful_wire(machine, seed);
        const node::Work offered = work_of(chain_of(seed));
        const auto synced = sync_from(machine, seed);
        if (!must_succeed) return;
        must(synced);
        ensure(work_of(chain_of(machine)) >= offered, "a sync did not take the heavier branch");
    }

    void push(Machine& machine) {
        const Machine& peer = other_than(machine);
        tell(machine, fmt::format("pushes to {}", peer.number));
        const bool must_succeed = lay_doubtful_wire(machine, peer);
        const std::string address = machine.wires[peer.number].address();
        const node::NodeState node = open(machine);
        const auto pushed = net::push_missing_blocks_to_seed(address, node.view.blocks());
        const auto sent =
            net::push_texts_to_peer(address, net::collect_block_texts(node.view.blocks(), node.text_store()));
        if (!must_succeed) return;
        must(pushed);
        must(sent);
        ensure(work_of(chain_of(peer)) >= work_of(node.view.blocks()), "a push did not win with the heavier branch");
    }

    wallet::SyncedWallet& refreshed_wallet(Machine& machine) {
        wallet::SyncedWallet& wallet = machine.services->wallet;
        must(node::refresh_node(wallet.node));
        wallet.catch_up();
        return wallet;
    }

    void pay(Machine& machine) {
        wallet::SyncedWallet& wallet = refreshed_wallet(machine);
        if (wallet.node.mempool.size() >= wallet.scanner.holdings().unspent_notes) return;
        count(machine, "payments");
        const std::string invoice = fmt::format("payment {}", figures_["payments"]);
        const auto paid = wallet::wallet_send_chunked(wallet, other_than(machine).keys.payment_address, 1'000, invoice);
        // The notes that are left may be too small.
        if (!paid) count(machine, "payments refused");
    }

    /// One in four soon expires, so that every sealer wants to stamp the block that drops it.
    void text(Machine& machine) {
        node::NodeState& node = refreshed_wallet(machine).node;
        Machine& recipient = other_than(machine);
        const bool lasts = below(4) != 0;
        count(machine, lasts ? "texts" : "fleeting texts");
        const wallet::TextOrder order{.to = {recipient.keys.payment_address},
                                      .text = lasts ? fmt::format("text {}", figures_["texts"]) : "fleeting",
                                      .keep = lasts ? "14d" : "5m"};
        const wallet::TextDraft draft = must(wallet::draft_text(order, node, SLOT));
        must(wallet::post_texts(node, must(wallet::seal_draft(order, draft, node, SLOT, machine.keys)).texts));
        if (lasts) recipient.texts_due.insert(order.text);
    }

    static std::vector<node::SharedBlock> chain_of(const Machine& machine) {
        must(machine.witness->check_chain());
        return machine.witness->blocks_from_height(0, node::ChainStore::NO_LIMIT);
    }

    /// What must hold of a folder at every moment.
    void watch(Machine& machine) {
        const std::vector<node::SharedBlock> chain = chain_of(machine);
        const auto [left, joined] =
            std::ranges::mismatch(machine.last_seen, chain, {}, &node::HashedBlock::id, &node::HashedBlock::id);
        if (const auto depth = static_cast<std::uint64_t>(machine.last_seen.end() - left)) {
            count(machine, "fork switches");
            figures_["deepest fork"] = std::max(figures_["deepest fork"], depth);
            ensure(work_of(chain) > work_of(machine.last_seen),
                   "blocks were given up for a branch that is not heavier");
        }
        for (const node::SharedBlock& block : std::span(joined, chain.end())) {
            const node::SealSigner& signer = block->signer().value();
            const auto used = signed_.try_emplace({signer.xmss_root, signer.xmss_index.value()}, block->id()).first;
            ensure(used->second == block->id(), "a one-time index sealed two blocks");
        }
        machine.last_seen = chain;
    }

    void sync_with_all(Machine& machine) {
        for (const Machine& seed : machines_) {
            if (&seed != &machine) must(sync_from(machine, seed));
        }
        watch(machine);
    }

    void spread_from(const Machine& seed) {
        for (Machine& machine : machines_) {
            if (&machine != &seed) must(sync_from(machine, seed));
        }
    }

    void heal() {
        is_disturbed_ = false;
        for (Machine& machine : machines_) {
            machine.island = 0;
            if (!machine.services) start(machine);
        }
        lay_wires();
        // No text is due to end from here on, and no opening makes a block to drop one.
        clock_.advance(3'600);
        sync_with_all(machines_[0]);
        join_undisturbed(machines_[0], machines_[1]);
        spread_from(machines_[0]);
    }

    void check_agreement() {
        node::ChainView replay;
        must(replay.append(chain_of(machines_[0]), node::AdmissionRules{}, clock_.now()));
        for (Machine& machine : machines_) {
            tell(machine, fmt::format("is at height {}", chain_of(machine).size()));
            node::NodeState fresh = open(machine);
            for (const node::NodeState* node : {&fresh, &refreshed_wallet(machine).node}) {
                ensure(node->view.tip_id() == replay.tip_id(), "the tips differ");
                ensure(node->view.note_tree().root() == replay.note_tree().root(), "the note trees differ");
                ensure(node->view.nullifiers() == replay.nullifiers(), "the spent nullifiers differ");
                ensure(node->view.sealers() == replay.sealers(), "the sealers differ");
                ensure(node->ledger.height == replay.height(), "a ledger is at another height");
                ensure(node->ledger.policy.day_index == replay.tip()->header().day_index, "a ledger is on another day");
            }
            ensure(must(node::load_ledger_json(fresh.data_dir)).value().matches(replay), "a ledger file differs");
        }
        check_money(replay);
        check_carried_texts(replay);
        figures_["height"] = replay.height();
        figures_["blocks sealed"] = signed_.size();
    }

    static void check_money(const node::ChainView& chain) {
        std::set<types::Nullifier> spent;
        std::uint64_t supply = 0;
        for (const node::SharedBlock& block : chain.blocks()) {
            for (const types::CoinbaseNote& note : block->block().coinbase) supply += note.value;
            for (const types::Tx& tx : block->block().transactions) {
                for (const types::Input& input : tx.inputs)
                    ensure(spent.insert(input.nullifier).second, "a double spend");
            }
        }
        ensure(supply == chain.mint_count() * REWARD, "the supply is off the schedule");
    }

    /// Only a text in a pack can have been unknown to the sealer that took it from its queue.
    static void check_carried_texts(const node::ChainView& chain) {
        std::set<types::TextBind> carried;
        for (const node::SharedBlock& block : chain.blocks()) {
            for (const types::SealedText& text : block->block().texts) {
                ensure(carried.insert(text.bind).second, "two blocks carry one text");
            }
        }
    }

    void check_wallets() {
        std::uint64_t held = 0;
        std::set<std::string> invoices;
        for (Machine& machine : machines_) {
            wallet::SyncedWallet& wallet = refreshed_wallet(machine);
            wallet::NoteScanner fresh;
            fresh.update(machine.keys.material, wallet.node.view.blocks());
            ensure(std::ranges::equal(fresh.notes(), wallet.scanner.notes()),
                   "a running wallet differs from a new scan");
            held += fresh.holdings().balance;
            for (const wallet::WalletNote& note : fresh.notes()) {
                ensure(note.invoice.empty() || invoices.insert(note.invoice).second, "a payment arrived twice");
            }
            check_inbox(machine, wallet.node);
        }
        ensure(held == machines_[0].services->wallet.node.view.mint_count() * REWARD,
               "the wallets do not hold the supply");
        figures_["payments arrived"] = invoices.size();
    }

    void check_inbox(const Machine& machine, node::NodeState& node) {
        std::multiset<std::string> received;
        const auto on_text = [&](const auto&, const wallet::OpenedText& opened) { received.insert(opened.text); };
        must(wallet::read_inbox(node, SLOT, machine.keys, {on_text, [](const auto&, auto) {}}));
        for (const std::string& text : machine.texts_due) {
            if (received.count(text) != 1) panic(fmt::format("{} arrived {} times", text, received.count(text)));
        }
    }

    std::mt19937_64 dice_;
    FakeClock clock_{GENESIS_TIME};
    /// One identity for all, so that the callers' pins outlast a restart.
    const net::LinkContext listener_context_;
    std::array<Machine, SEALERS> machines_{{{0}, {1}, {2}, {3}}};
    bool is_disturbed_ = true;
    std::map<std::pair<crypto::XmssRoot, std::uint64_t>, types::BlockId> signed_;
    std::map<std::string, std::uint64_t> figures_;
    std::deque<std::string> story_;
};

}  // namespace
}  // namespace kov::test

int main(int argc, char** argv) {
    using namespace kov;
    platform::prepare_process();
    const std::vector<std::string> arguments = platform::process_arguments(argc, argv);
    const auto number = [&](std::size_t index) { return parse_unsigned<std::uint64_t>(arguments.at(index)).value(); };

    test::Network network(number(0));
    try {
        network.run(number(1));
    } catch (const std::exception& fault) {
        network.print_story();
        fmt::print(stderr, "small_network: {}\n", fault.what());
        return 1;
    }
    network.print_figures();
}
