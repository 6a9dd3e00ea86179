#include "miner/join.h"

#include "base/thread.h"
#include "miner/drain.h"
#include "miner/own_blocks.h"
#include "miner/premine.h"
#include "miner/pulse.h"
#include "net/push.h"
#include "net/sync.h"
#include "node/kick_file.h"
#include "node/local_commit.h"
#include "node/spend_queue.h"

namespace kov::miner {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds PAUSE = 3s;
constexpr std::chrono::seconds PAUSE_WITHOUT_SEALS = 30s;

/// Why a cycle ended early: its last line, and how long to wait before the next.
struct Setback {
    std::string message;
    std::chrono::seconds pause = PAUSE;
};

template <class T>
using Step = Result<T, Setback>;

std::unexpected<Setback> setback(std::string message, std::chrono::seconds pause = PAUSE) {
    return std::unexpected(Setback{std::move(message), pause});
}

template <class T>
Step<T> or_not_mining(Result<T> result) {
    if (!result) return setback(fmt::format("not mining: {}", result.error()));
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return *std::move(result);
    }
}

class JoinLoop {
public:
    JoinLoop(node::NodeState node, SoloMiner miner, const JoinPlan& plan, const Report& report)
        : data_(node.data_dir), node_(std::move(node)), miner_(std::move(miner)), plan_(plan), report_(report) {}

    void run() {
        while (!plan_.goal.is_reached_by(accepted_)) {
            if (const Step<void> done = cycle(); !done) recover_from(done.error());
        }
        courier_.make_good(node_, own_blocks_.blocks());
    }

private:
    Step<void> cycle() {
        KOV_TRY(heed_kick());
        const std::uint64_t seed_height = KOV_TRY(sync());
        KOV_TRY(or_not_mining(own_blocks_.rescue_abandoned(node_, report_)));
        // A seed may pool our blocks and keep a branch of equal work. Only mining on decides that, not pushing again.
        if (node_.view.height() > seed_height && node_.view.tip_id() != pushed_tip_) return push_local_blocks();
        KOV_TRY(drain_texts());
        KOV_TRY(prepare_disk());

        const types::MinerConfig counters_before = miner_.config;
        const std::optional<MinedBlock> mined = KOV_TRY(mine());
        if (!mined) return setback("another block took that height. Syncing again.");
        KOV_TRY(check_folder_after(*mined, counters_before));
        return push_mined_block(*mined, counters_before);
    }

    Step<void> heed_kick() {
        if (!node::take_kick_file(data_)) return {};
        // It would stop every step at once, and the loop would spin.
        if (node::kick_file_present(data_)) return setback("not mining: the kick file cannot be deleted");
        set_pulse_state(data_, "kick");
        report_.progress("kick: checking the chain and starting the next step");
        return {};
    }

    /// The text alone could be a seed's.
    bool was_kicked(const Error& error) const {
        return error.message().contains("kick:") && node::kick_file_present(data_);
    }

    /// Gives the seed's height.
    Step<std::uint64_t> sync() {
        set_pulse_state(data_, "sync");
        KOV_TRY(or_not_mining(prefixed(follow_folder(), "chain check failed")));
        const auto synced = prefixed(net::sync_chain_from_seed(plan_.peer, 0, *node_.chain_store), "sync failed");
        if (!synced && was_kicked(synced.error())) return setback(synced.error().message(), 0s);
        const net::SyncOutcome outcome = KOV_TRY(or_not_mining(synced));

        KOV_TRY(or_not_mining(prefixed(follow_folder(), "chain check failed after sync")));
        if (node_.view.height() != outcome.local_tip)
            return setback("not mining: chain on disk does not match the sync");
        report_.progress(fmt::format("synced {} blocks from {}. chain tip {} is on disk", outcome.blocks_received,
                                     plan_.peer, outcome.local_tip));
        return outcome.seed_height;
    }

    /// It makes no block, as a refresh might: one made before the sync would start a fork.
    Result<void> follow_folder() {
        own_blocks_.watch(node_);
        if (!node::resync_from_store(node_)) node_ = KOV_TRY(plan_.open_node(data_));
        return {};
    }

    Result<void, net::PushError> push_chain() {
        set_pulse_state(data_, "push");
        const auto on_pushed = [&](std::uint64_t height) { report_.progress(fmt::format("pushed height {}", height)); };
        const auto pushed = KOV_TRY(net::push_missing_blocks_to_seed(plan_.peer, node_.view.blocks(), on_pushed));
        pushed_tip_ = node_.view.tip_id();
        courier_.send(node_, pushed, TEXTS_WILL_FOLLOW_BLOCKS);
        return {};
    }

    Step<void> push_local_blocks() {
        report_.progress("local chain is ahead of the seed. Pushing the missing blocks before mining.");
        const auto pushed = push_chain();
        if (pushed) return {};
        std::string cause = pushed.error().message();
        if (const auto height = pushed.error().refused_height()) {
            cause = fmt::format("seed refused height {}: {}", *height, cause);
        }
        return setback(fmt::format("seed did not take the local blocks ({}).", cause));
    }

    Step<void> drain_texts() {
        set_pulse_state(data_, "queue");
        courier_.make_good(node_, own_blocks_.blocks());
        if (KOV_TRY(or_not_mining(miner_drain(node_, courier_, report_)))) return {};
        return setback("text queue is still waiting. Not mining.");
    }

    Step<void> prepare_disk() {
        set_pulse_state(data_, "disk");
        KOV_TRY(or_not_mining(prove_disk_room(data_)));
        return or_not_mining(prefixed(copy_.save(), "could not save a chain copy"));
    }

    Step<std::optional<MinedBlock>> mine() {
        report_.progress("disk ready. mining the next block");
        set_pulse_state(data_, "mining");
        const auto mined = mine_one_block(node_, miner_, report_);
        if (mined) return *mined;
        if (was_kicked(mined.error())) return setback(mined.error().message(), 0s);
        if (mined.error().message().contains("exhausted")) {
            return setback(
                "this key has used every one-time seal. Mining stays paused. A new data folder is required for more "
                "seals.",
                PAUSE_WITHOUT_SEALS);
        }
        return setback(fmt::format("mine failed ({}).", mined.error()));
    }

    Step<void> check_folder_after(const MinedBlock& mined, const types::MinerConfig& counters_before) {
        const Result<void> followed = follow_folder();
        if (followed) return {};
        KOV_TRY(or_not_mining(
            prefixed(restore_copy(mined, counters_before), "chain check failed after mining ({})", followed.error())));
        return setback(
            fmt::format("chain check failed after mining ({}). Restoring the synced chain.", followed.error()));
    }

    Result<void> restore_copy(const MinedBlock& mined, const types::MinerConfig& counters_before) {
        KOV_TRY(copy_.restore());
        node_ = KOV_TRY(plan_.open_node(data_));
        KOV_TRY(node::return_spends_to_mempool(node_, mined.block->block()));
        return uncount_block(data_, miner_, counters_before, mined.paid);
    }

    Step<void> push_mined_block(const MinedBlock& mined, const types::MinerConfig& counters_before) {
        const auto pushed = push_chain();
        if (pushed) {
            // A listener on this folder may have switched to another branch meanwhile.
            if (node_.view.contains(*mined.block)) ++accepted_;
            return {};
        }
        const std::string message = fmt::format("seed did not take the block ({}).", pushed.error());
        if (!pushed.error().refused_height()) return setback(message);

        const Result<bool> taken_back = take_back(mined, counters_before);
        if (taken_back) return setback(*taken_back ? message + " Restoring the synced chain." : message);
        report_.progress(message);
        return setback(fmt::format("not mining: {}", taken_back.error()));
    }

    Result<bool> take_back(const MinedBlock& mined, const types::MinerConfig& counters_before) {
        if (!KOV_TRY(node::roll_back_tip(node_, mined.block->id()))) return false;
        KOV_TRY(uncount_block(data_, miner_, counters_before, mined.paid));
        return true;
    }

    void recover_from(const Setback& setback) {
        report_.progress(setback.message);
        if (setback.pause > 0s && wait_or_kick(data_, setback.pause, *node_.clock)) {
            report_.progress("kick: waiting stopped");
        }
    }

    const Path data_;
    node::NodeState node_;
    SoloMiner miner_;
    const JoinPlan& plan_;
    const Report& report_;
    PremineCopy copy_{data_};
    OwnBlocks own_blocks_;
    TextCourier courier_{plan_.peer, report_};
    types::BlockId pushed_tip_;
    std::uint64_t accepted_ = 0;
};

}  // namespace

void miner_join_loop(node::NodeState node, SoloMiner miner, const JoinPlan& plan, const Report& report) {
    report.progress(
        fmt::format("miner join peer={} wallet={} blocks={}", plan.peer, miner.config.payout_wallet, plan.goal.text()));
    report.progress("the chain is written to disk and checked before mining starts");
    report.progress("a kick file in the data folder starts the next step again");

    const auto cover = start_thread([&](const std::stop_token& stop) {
        if (!plan.peer.empty()) net::cover_loop(plan.peer, stop);
    });
    if (!cover) report.warning(fmt::format("no cover messages are sent: {}", cover.error()));
    JoinLoop(std::move(node), std::move(miner), plan, report).run();
}

}  // namespace kov::miner
