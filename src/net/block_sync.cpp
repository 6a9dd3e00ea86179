#include "net/block_sync.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "node/consensus/fork_choice.h"
#include "node/kick_file.h"

namespace kov::net {
namespace {

using std::chrono::steady_clock;
using Batch = std::vector<types::Block>;

constexpr uint32_t MAX_BATCHES = 100'000;

/// Batches that continue the local chain are gathered into a run, which is verified on all cores and flushed to disk
/// once. Storing a long run rewrites the list of blocks, so each may be as large as all before it together. The limits
/// bound what a seed can make us hold unverified, and what a kill loses.
constexpr uint64_t FIRST_RUN_BYTES = 32 << 20;
constexpr uint64_t MAX_RUN_BYTES = 256 << 20;
constexpr std::chrono::seconds MAX_RUN_TIME{10};

constexpr std::string_view WRONG_HEIGHT = "seed height does not match the blocks it sent";

std::unexpected<Error> give_up(std::string_view reason) {
    return fail(node::io_error(reason));
}

class BlockSync {
public:
    BlockSync(PeerConnection seed, const SeedDialler& dial, std::chrono::milliseconds longest_pause,
              node::ChainStoreApi& store)
        : link_(std::move(seed.link)),
          seed_height_(seed.height),
          dial_(dial),
          longest_pause_(longest_pause),
          store_(store) {}

    Result<SyncOutcome> run(uint64_t empty_chain_from) {
        for (bool walked_back = false;;) {
            KOV_TRY(heed_kick());
            KOV_TRY(as_peer_failure(store_.check_chain()));
            const uint64_t tip = store_.tip_height();
            if (tip >= seed_height_) {
                // Also when we are ahead: the longer chain need not be the heavier one.
                if (seed_height_ == 0 || KOV_TRY(holds_seed_tip()) || walked_back) break;
            } else {
                KOV_TRY(pull_above(tip, tip == 0 ? empty_chain_from : tip + 1));
                if (store_.tip_height() != tip) {
                    walked_back = false;
                    continue;
                }
                if (walked_back) break;
            }
            KOV_TRY(replay_from_common_block(std::min(tip, seed_height_)));
            walked_back = true;
        }
        return SyncOutcome{received_, seed_height_, store_.tip_height()};
    }

private:
    Result<void> heed_kick() const {
        if (node::kick_file_present(store_.data_dir())) return give_up("kick: sync stopped so it can start again");
        return {};
    }

    /// No blocks, or consecutive ones from the height asked for.
    Result<Batch> ask(uint64_t from, uint64_t limit, std::string_view complaint) {
        if (limit > 1 && ++batches_ > MAX_BATCHES) return give_up("sync did not finish");
        if (steady_clock::now() - last_answer_ >= longest_pause_) link_ = KOV_TRY(dial_()).link;
        const uint64_t records_before = link_.recv.counter;
        Batch batch = KOV_TRY(ask_peer<msg::Blocks>(link_, msg::GetBlocks{from, limit}, complaint)).blocks;
        last_answer_ = steady_clock::now();
        records_ += link_.recv.counter - records_before;

        uint64_t expected = std::max<uint64_t>(from, 1);
        for (const types::Block& block : batch) {
            if (block.header.height != expected++) return give_up(WRONG_HEIGHT);
        }
        return batch;
    }

    std::optional<types::BlockId> local_id_at(uint64_t height) {
        if (height == 0) return types::BlockId{};
        const auto blocks = store_.blocks_from_height(height, 1);
        return blocks.empty() ? std::nullopt : std::optional(blocks.front()->id());
    }

    bool holds(const types::Block& block) { return local_id_at(block.header.height) == types::block_id_hash(block); }

    Result<bool> holds_seed_tip() {
        const Batch batch = KOV_TRY(ask(seed_height_, 1, "seed did not send the tip block"));
        if (batch.empty()) return give_up(WRONG_HEIGHT);
        if (!local_id_at(seed_height_)) return give_up("local tip missing after sync");
        return holds(batch.front());
    }

    Result<Batch> ask_above(uint64_t tip, uint64_t from) {
        Batch batch = KOV_TRY(ask(from, MAX_BLOCKS_PER_MESSAGE, "seed did not send blocks"));
        if (batch.empty()) {
            return give_up(fmt::format("seed tip is {} but no blocks arrived after height {}", seed_height_, tip));
        }
        return batch;
    }

    Result<void> lengthen(Batch& run) {
        const auto flush_time = steady_clock::now() + MAX_RUN_TIME;
        const uint64_t run_bytes = std::clamp(stored_bytes_, FIRST_RUN_BYTES, MAX_RUN_BYTES);
        const uint64_t flush_record = records_ + run_bytes / MAX_RECORD_DATA_BYTES;
        while (steady_clock::now() < flush_time && records_ < flush_record) {
            const uint64_t top = run.back().header.height;
            if (top >= seed_height_) break;
            KOV_TRY(heed_kick());
            Batch batch = KOV_TRY(ask_above(top, top + 1));
            std::ranges::move(batch, std::back_inserter(run));
        }
        return {};
    }

    Result<void> pull_above(uint64_t tip, uint64_t from) {
        Batch run = KOV_TRY(ask_above(tip, from));
        const bool continues_chain = local_id_at(tip) == run.front().header.parent_hash;
        // What arrived before a failure is stored all the same.
        Result<void> lengthened = continues_chain ? lengthen(run) : Result<void>{};
        received_ += run.size();
        KOV_TRY(as_peer_failure(store_.receive_blocks(std::move(run))));
        for (const auto& block : store_.blocks_from_height(tip + 1, store_.NO_LIMIT))
            stored_bytes_ += block->json_size();
        return lengthened;
    }

    Result<Batch> ask_for_replay(uint64_t from) {
        KOV_TRY(heed_kick());
        return ask(from, MAX_BLOCKS_PER_MESSAGE, "peer did not send blocks");
    }

    /// The batch that starts with a block of both chains, or else with the seed's first block.
    Result<Batch> find_common_batch(uint64_t top) {
        for (uint64_t step = 1;; step = saturating_mul(step, 2)) {
            const uint64_t from = std::max<uint64_t>(saturating_sub(top + 1, step), 1);
            Batch batch = KOV_TRY(ask_for_replay(from));
            if (batch.empty() || from == 1 || holds(batch.front())) return batch;
        }
    }

    /// A branch that the store refuses is no failure: the local chain just stays. One that it cannot write is.
    Result<void> replay_from_common_block(uint64_t top) {
        for (Batch batch = KOV_TRY(find_common_batch(top)); !batch.empty();) {
            const uint64_t reached = batch.back().header.height;
            Result<void> taken = store_.receive_blocks(std::move(batch));
            if (!taken && node::is_io_error(taken.error())) return taken;
            if (!taken || reached >= seed_height_) break;
            // A branch that has not won by now has outgrown the pool, and never will.
            if (reached > store_.tip_height() + node::SIDE_BLOCK_POOL_CAP) break;
            batch = KOV_TRY(ask_for_replay(reached + 1));
        }
        return {};
    }

    LinkSession link_;
    const uint64_t seed_height_;
    const SeedDialler& dial_;
    const std::chrono::milliseconds longest_pause_;
    node::ChainStoreApi& store_;
    steady_clock::time_point last_answer_ = steady_clock::now();
    /// Of all the answers, as a measure of their size.
    uint64_t records_ = 0;
    uint64_t received_ = 0;
    uint64_t stored_bytes_ = 0;
    uint32_t batches_ = 0;
};

}  // namespace

Result<SyncOutcome> sync_blocks(const SeedDialler& dial, uint64_t empty_chain_from, node::ChainStoreApi& store,
                                std::chrono::milliseconds longest_pause) {
    PeerConnection seed = KOV_TRY(dial());
    return BlockSync(std::move(seed), dial, longest_pause, store).run(empty_chain_from);
}

}  // namespace kov::net
