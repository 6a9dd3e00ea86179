#include "node/chain_store.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/scope_exit.h"
#include "node/consensus/verified.h"
#include "node/governance/traffic_schedule.h"
#include "node/store/schedule_files.h"

namespace kov::node {
namespace {

std::size_t common_height(std::span<const SharedBlock> a, std::span<const SharedBlock> b) {
    const auto fork = std::ranges::mismatch(a, b, {}, &HashedBlock::id, &HashedBlock::id);
    return static_cast<std::size_t>(fork.in1 - a.begin());
}

/// For a block that is not stored and does not extend the tip.
std::unexpected<Error> refuse_misplaced(const HashedBlock& block, std::uint64_t tip_height) {
    if (tip_height == 0) return fail("first block must be height 1 with an empty parent");
    if (block.height() >= 1 && block.height() <= tip_height) return fail("height {} already sealed", block.height());
    if (block.height() != tip_height + 1) {
        return fail("gap: chain is at {} so the next height is {}", tip_height, tip_height + 1);
    }
    return fail("parent does not match the sealed tip");
}

}  // namespace

ChainStore::ChainStore(Path data, types::ChainNet net, const platform::Clock& clock)
    : data_(std::move(data)), net_(net), clock_(clock), text_store_(data_), store_policy_(load_store_policy(data_)) {}

Result<void> ChainStore::catch_up(const ChainLock* lock) {
    if (stamp_) {
        if (!chain_files_changed(data_, *stamp_)) return {};
        auto appended = load_appended_blocks(data_, *stamp_, view_.tip(), clock_.now());
        if (appended) return take_in(*std::move(appended));
    }
    return take_in(KOV_TRY(lock ? load_chain_files(*lock, clock_.now()) : load_chain_files(data_, clock_.now())));
}

/// Only the blocks that the view does not hold yet are verified, and a refusal leaves it as it was.
Result<void> ChainStore::take_in(LoadedChain loaded) {
    const std::span<const SharedBlock> blocks = loaded.blocks;
    const std::size_t known = loaded.follows_known ? 0 : common_height(view_.blocks(), blocks);
    const std::uint64_t fork_height = loaded.follows_known ? view_.height() : known;
    const auto abandoned = KOV_TRY(
        view_.switch_branch(fork_height, blocks.subspan(known), AdmissionRules::for_stored_blocks(net_), clock_.now()));
    if (!abandoned.empty()) ++generation_;

    for (std::size_t index = 0; index < known; ++index) {
        if (blocks[index]->block().texts == view_.blocks()[index]->block().texts) continue;
        KOV_TRY(view_.replace(blocks[index]));
        ++generation_;
    }
    for (const SharedBlock& block : blocks.subspan(known)) side_pool_.remove(block->id());
    stamp_ = loaded.stamp;
    return {};
}

Result<void> ChainStore::check_chain() {
    const std::scoped_lock guard(mutex_);
    return catch_up();
}

std::optional<std::string> ChainStore::load_error() {
    const auto loaded = check_chain();
    return loaded ? std::nullopt : std::optional(loaded.error().message());
}

std::uint64_t ChainStore::tip_height() {
    const std::scoped_lock guard(mutex_);
    ignore_failure(catch_up());
    return view_.height();
}

std::vector<SharedBlock> ChainStore::blocks_from_height(std::uint64_t from, std::size_t limit) {
    const std::scoped_lock guard(mutex_);
    ignore_failure(catch_up());
    const auto rest = view_.blocks().subspan(std::min(saturating_sub(from, 1), view_.height()));
    const auto blocks = rest.first(std::min(limit, rest.size()));
    return {blocks.begin(), blocks.end()};
}

Result<void> ChainStore::update_view(ChainView& view, std::uint64_t& generation) {
    const std::scoped_lock guard(mutex_);
    KOV_TRY(catch_up());
    if (generation != generation_ || view.empty()) {
        view = view_;
        generation = generation_;
    }
    for (const SharedBlock& block : view_.blocks().subspan(view.height())) view.advance(block);
    return {};
}

AdmissionRules ChainStore::rules_for(const HashedBlock& new_block) const {
    return AdmissionRules::for_new_blocks(net_, read_caps_for_block(data_, new_block.height()),
                                          read_media_fee_schedule(data_));
}

bool ChainStore::extends_tip(const HashedBlock& block) const {
    return block.height() == view_.height() + 1 && block.header().parent_hash == view_.tip_id();
}

/// False when the block does not extend the tip, which another process may have moved until the lock was taken.
Result<bool> ChainStore::try_extend(const SharedBlock& block) {
    KOV_TRY(catch_up());
    if (!extends_tip(*block)) return false;
    KOV_TRY(view_.check(*block, rules_for(*block), clock_.now()));

    const ChainLock lock = KOV_TRY(lock_chain_files(data_));
    KOV_TRY(catch_up(&lock));
    if (!extends_tip(*block)) return false;
    SharedBlock stored = KOV_TRY(store_bodies_of(block));
    KOV_TRY(save_chain_block(lock, *stamp_, view_.blocks(), stored));
    side_pool_.remove(stored->id());
    view_.advance(std::move(stored));
    return true;
}

Result<void> ChainStore::apply_block_on_tip(const SharedBlock& block) {
    const std::scoped_lock guard(mutex_);
    if (KOV_TRY(try_extend(block)) || view_.contains(*block)) return {};
    return refuse_misplaced(*block, view_.height());
}

Result<void> ChainStore::receive_block(types::Block block) {
    return receive_shared_block(share_block(std::move(block)));
}

Result<void> ChainStore::receive_blocks(std::vector<types::Block> received) {
    const std::vector<SharedBlock> blocks = share_blocks(std::move(received));
    preverify_blocks(blocks);
    const std::size_t stored = KOV_TRY(extend_by_run(blocks));
    for (const SharedBlock& block : std::span(blocks).subspan(stored)) KOV_TRY(receive_shared_block(block));
    return {};
}

/// Stores the blocks at the front that extend the tip and are admitted, and gives their number. Why the next one is
/// not is for receive_shared_block() to say. Pooled blocks may link at any height, so with those it stores none.
Result<std::size_t> ChainStore::extend_by_run(std::span<const SharedBlock> blocks) {
    const std::scoped_lock guard(mutex_);
    KOV_TRY(catch_up());
    if (blocks.empty() || !extends_tip(*blocks.front()) || !side_pool_.empty()) return 0;
    const ChainLock lock = KOV_TRY(lock_chain_files(data_));
    KOV_TRY(catch_up(&lock));

    const std::uint64_t saved = view_.height();
    ScopeExit take_back([&] { view_.rewind(saved); });
    for (const SharedBlock& block : blocks) {
        if (!extends_tip(*block) || !view_.check(*block, rules_for(*block), clock_.now())) break;
        auto entries_only = store_bodies_of(block);
        if (!entries_only) break;
        view_.advance(*std::move(entries_only));
    }
    const auto added = view_.blocks().subspan(saved);
    if (!added.empty()) KOV_TRY(save_chain_blocks(lock, *stamp_, view_.blocks().first(saved), added));
    take_back.dismiss();
    return added.size();
}

Result<void> ChainStore::receive_shared_block(const SharedBlock& block) {
    std::unique_lock guard(mutex_);
    const bool extended = KOV_TRY(try_extend(block));
    const bool is_stored = view_.contains(*block);
    const bool has_side_blocks = !side_pool_.empty();
    guard.unlock();

    if (!is_stored) return receive_side_block(block);
    // Blocks that came before their parent may link now. If they are bad, that is not this block's fault.
    if (extended && has_side_blocks) ignore_failure(switch_to_best_fork(*block));
    return {};
}

Result<void> ChainStore::replace_stored_chain(const ChainLock& lock, ChainView chain) {
    KOV_TRY(replace_chain_files(lock, *stamp_, view_.blocks(), chain.blocks()));
    view_ = std::move(chain);
    ++generation_;
    return {};
}

Result<bool> ChainStore::retract_tip(const types::BlockId& id) {
    const std::scoped_lock guard(mutex_);
    const ChainLock lock = KOV_TRY(lock_chain_files(data_));
    KOV_TRY(catch_up(&lock));
    if (view_.empty() || view_.tip_id() != id) return false;
    ChainView shorter = view_;
    shorter.rewind(shorter.height() - 1);
    KOV_TRY(replace_stored_chain(lock, std::move(shorter)));
    return true;
}

Result<void> ChainStore::rewrite_texts(const std::function<bool(types::SealedText&)>& edit) {
    const std::scoped_lock guard(mutex_);
    const ChainLock lock = KOV_TRY(lock_chain_files(data_));
    KOV_TRY(catch_up(&lock));
    ChainView edited = view_;
    bool any_changed = false;
    for (const SharedBlock& stored : view_.blocks()) {
        if (stored->block().texts.empty() || all_zero(stored->block().text_root)) continue;
        types::Block block = stored->block();
        bool changed = false;
        for (types::SealedText& text : block.texts) changed |= edit(text);
        if (changed) KOV_TRY(edited.replace(share_block(std::move(block))));
        any_changed |= changed;
    }
    return any_changed ? replace_stored_chain(lock, std::move(edited)) : Result<void>{};
}

std::optional<types::TrafficSchedule> ChainStore::traffic_schedule() {
    return read_traffic_schedule_file(data_).value_or(std::nullopt);
}

Result<void> ChainStore::accept_traffic_schedule(const types::TrafficSchedule& schedule) {
    std::unique_lock guard(mutex_);
    // A chain that did not load would pass for an empty one, on which anyone may sign.
    KOV_TRY(catch_up());
    const SealerSet sealers = view_.sealers();
    guard.unlock();
    return node::accept_traffic_schedule(data_, schedule, sealers);
}

}  // namespace kov::node
