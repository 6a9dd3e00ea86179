// How a ChainStore pools the blocks that do not extend its tip, and follows a heavier branch among them.

#include <algorithm>

#include "node/chain_store.h"
#include "node/consensus/verified.h"
#include "node/store/ledger_file.h"
#include "node/store/persist_error.h"
#include "node/store/text_files.h"

namespace kov::node {
namespace {

constexpr int FORK_SWITCH_PASSES = 32;

/// The texts of the abandoned blocks that `new_chain` does not carry, whole again and ready to be queued.
std::vector<types::SealedText> stranded_texts(std::span<const SharedBlock> abandoned, const ChainView& new_chain,
                                              const TextStore& store, const Path& data) {
    std::vector<types::SealedText> entries;
    for_each_chain_text(abandoned, store, [&](const HashedBlock&, const auto& text) { entries.push_back(text); });
    if (entries.empty()) return {};

    std::set<types::TextBind> settled = read_tombs(data);
    for_each_chain_text(new_chain.blocks(), store,
                        [&](const HashedBlock&, const auto& text) { settled.insert(text.bind); });
    std::vector<types::SealedText> texts;
    for (types::SealedText& entry : entries) {
        if (!settled.insert(entry.bind).second) continue;
        auto text = entry.enc.ciphertext.empty() ? store.load_body(entry.bind) : std::optional(std::move(entry));
        if (!text || text->enc.ciphertext.empty() || !types::check_text_stamp(*text)) continue;
        text->sent_at = 0;
        texts.push_back(*std::move(text));
    }
    return texts;
}

/// Gives the queue's lock. While the old chain still holds the texts, any other writer would take them out again.
Result<TextQueueLock> requeue_texts(const Path& data, std::vector<types::SealedText> texts) {
    TextQueueLock lock = KOV_TRY(lock_text_queue(data));
    std::vector<types::SealedText> queue = KOV_TRY(read_text_queue(data));
    std::set<types::TextBind> queued;
    for (const types::SealedText& text : queue) queued.insert(text.bind);
    for (types::SealedText& text : texts) {
        if (!queued.contains(text.bind)) queue.push_back(std::move(text));
    }
    KOV_TRY(write_text_queue(lock, queue));
    return lock;
}

}  // namespace

Result<void> ChainStore::receive_side_block(const SharedBlock& block) {
    if (block->height() == 0) return fail("height 0 is reserved");
    KOV_TRY(types::check_block_time(std::nullopt, block->header().timestamp, block->is_mined(), clock_.now()));
    if (!types::check_block_text_root(block->block())) return fail("text root does not match the entries");
    // The bodies are only checked here. They stay in the block, and reach the disk if its branch wins.
    std::vector<types::SealedText> texts = block->block().texts;
    const std::vector<types::SealedText> bodies = KOV_TRY(detach_checked_text_bodies(texts));
    for (const types::SealedText& body : bodies) KOV_TRY(text_store_.check_body_size(body));
    KOV_TRY(check_side_block(*block));

    std::unique_lock guard(mutex_);
    const bool is_new = side_pool_.offer(block, view_.blocks(), view_.sealers());
    guard.unlock();
    return is_new ? switch_to_best_fork(*block) : Result<void>{};
}

/// A refusal counts against `received` only when it or a block beneath it was refused. Else a stranger's bad branch
/// would make an honest miner take back a sound block.
Result<void> ChainStore::switch_to_best_fork(const HashedBlock& received) {
    Result<void> verdict;
    for (int pass = 0; pass < FORK_SWITCH_PASSES; ++pass) {
        std::optional<ForkTrial> trial = KOV_TRY(choose_best_fork());
        if (!trial) break;
        const Result<void> tried = try_branch(*trial);
        const bool is_on_branch = std::ranges::count(trial->choice.branch, received.id(), &HashedBlock::id) > 0;
        if (tried || (is_on_branch && !trial->chain.contains(received))) verdict = tried;
        if (!tried) continue;
        const Result<void> switched = switch_to(*std::move(trial));
        if (!switched) return fail(io_error(switched.error().message()));
    }
    return verdict;
}

/// The trial gets its own copy of the view, so that peers are served while a long branch is being verified.
Result<std::optional<ChainStore::ForkTrial>> ChainStore::choose_best_fork() {
    const std::scoped_lock guard(mutex_);
    KOV_TRY(catch_up());
    std::optional<ForkChoice> choice = choose_fork(side_pool_, view_.blocks());
    if (!choice) return std::nullopt;
    return std::optional(ForkTrial{*std::move(choice), view_, view_.tip_id(), generation_});
}

/// The refused block leaves the pool, wherever in the branch it stands. An id does not cover all of a block, so a
/// spoiled copy that stayed would keep the sound one out, and with it every branch that runs through it.
Result<void> ChainStore::try_branch(ForkTrial& trial) {
    preverify_blocks(trial.choice.branch);
    trial.chain.rewind(trial.choice.fork_height);
    for (const SharedBlock& block : trial.choice.branch) {
        const Result<void> admitted = trial.chain.append(block, rules_for(*block), clock_.now());
        if (admitted) continue;
        const std::scoped_lock guard(mutex_);
        side_pool_.remove(block->id());
        return admitted;
    }
    return {};
}

/// Everything that the new chain needs is on disk before the one rename that makes it the chain, and is harmless to
/// the old one. When the main chain has moved since the trial, it changes nothing and the next pass chooses again.
Result<void> ChainStore::switch_to(ForkTrial trial) {
    const ForkChoice& fork = trial.choice;
    for (const SharedBlock& block : fork.branch) KOV_TRY(trial.chain.replace(KOV_TRY(store_bodies_of(block))));
    std::optional<TextQueueLock> queue_lock;
    if (auto texts = stranded_texts(fork.abandoned, trial.chain, text_store_, data_); !texts.empty()) {
        queue_lock.emplace(KOV_TRY(requeue_texts(data_, std::move(texts))));
    }

    const std::scoped_lock guard(mutex_);
    const ChainLock lock = KOV_TRY(lock_chain_files(data_));
    KOV_TRY(catch_up(&lock));
    if (generation_ != trial.generation || view_.tip_id() != trial.old_tip) return {};
    KOV_TRY(write_reorg_record(data_, fork));
    KOV_TRY(replace_stored_chain(lock, std::move(trial.chain)));
    remove_ledger_json(data_);

    for (const SharedBlock& block : fork.branch) side_pool_.remove(block->id());
    for (const SharedBlock& block : fork.abandoned) side_pool_.insert(block);
    return {};
}

}  // namespace kov::node
