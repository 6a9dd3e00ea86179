#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "node/chain_store_api.h"
#include "node/consensus/chain_view.h"
#include "node/consensus/fork_choice.h"
#include "node/store/chain_files.h"
#include "node/store/chain_texts.h"
#include "platform/clock.h"

namespace kov::node {

/// The verified main chain of a data folder, kept in step with its files, with the side blocks and the text store.
///
/// Any number of threads may use one store, and any number of stores one folder. Locks are taken in this order: a
/// queue file's, the store's mutex, the chain files'.
class ChainStore final : public ChainStoreApi {
public:
    /// Reads nothing of the chain yet: the first call that needs it does. `clock` must outlive the store.
    ChainStore(Path data, types::ChainNet net, const platform::Clock& clock);

    std::uint64_t tip_height() override;
    std::vector<SharedBlock> blocks_from_height(std::uint64_t from, std::size_t limit) override;
    Result<void> receive_block(types::Block block) override;
    Result<void> receive_blocks(std::vector<types::Block> blocks) override;
    std::optional<std::string> load_error() override;
    Result<void> check_chain() override;
    std::vector<types::SealedText> texts_for_binds(std::span<const types::TextBind> binds) override;
    std::vector<types::TextBind> kept_text_ids() override;
    Result<std::uint64_t> store_texts(std::vector<types::SealedText> texts) override;
    const Path& data_dir() const override { return data_; }
    std::optional<types::TrafficSchedule> traffic_schedule() override;
    Result<void> accept_traffic_schedule(const types::TrafficSchedule& schedule) override;
    std::optional<std::vector<types::SealedText>> text_pack(const types::Digest& root) override;
    Result<void> store_text_pack(const types::Digest& root, std::vector<types::SealedText> entries) override;
    std::vector<types::Digest> missing_text_pack_roots() override;

    TextStore& text_store() { return text_store_; }
    const StorePolicy& store_policy() const { return store_policy_; }

    /// Makes `view` equal to the stored chain. `generation` belongs to that view, and both start empty: it counts the
    /// changes other than growth, and while there was none only the new blocks are added.
    Result<void> update_view(ChainView& view, std::uint64_t& generation);

    /// Admits and stores a block that must extend the tip. One that is stored already is no failure.
    Result<void> apply_block_on_tip(const SharedBlock& block);

    /// Takes the tip off the chain if it is the block `id`, and tells whether it was.
    Result<bool> retract_tip(const types::BlockId& id);

    /// Lets `edit` take ciphertexts out of the texts that stored blocks carry, or put them back, and saves the chain if
    /// it returned true for any. It never sees a block without a text root, whose id covers the ciphertexts.
    Result<void> rewrite_texts(const std::function<bool(types::SealedText&)>& edit);

private:
    /// A branch, a copy of the main chain to try it on, and what that chain was at the time.
    struct ForkTrial {
        ForkChoice choice;
        ChainView chain;
        types::BlockId old_tip;
        std::uint64_t generation = 0;
    };

    // These expect the mutex to be held.
    Result<void> catch_up(const ChainLock* lock = nullptr);
    Result<void> take_in(LoadedChain loaded);
    bool extends_tip(const HashedBlock& block) const;
    Result<bool> try_extend(const SharedBlock& block);
    Result<void> replace_stored_chain(const ChainLock& lock, ChainView chain);

    // These take it.
    Result<void> receive_shared_block(const SharedBlock& block);
    Result<std::size_t> extend_by_run(std::span<const SharedBlock> blocks);
    Result<void> receive_side_block(const SharedBlock& block);
    Result<void> switch_to_best_fork(const HashedBlock& received);
    Result<std::optional<ForkTrial>> choose_best_fork();
    Result<void> try_branch(ForkTrial& trial);
    Result<void> switch_to(ForkTrial trial);

    AdmissionRules rules_for(const HashedBlock& new_block) const;
    Result<SharedBlock> store_bodies_of(const SharedBlock& block);
    LiveTextMap live_texts();
    bool wants_body(const LiveTextMap& texts, const LiveText& text) const;

    const Path data_;
    const types::ChainNet net_;
    const platform::Clock& clock_;
    TextStore text_store_;
    const StorePolicy store_policy_;

    std::mutex mutex_;
    ChainView view_;
    /// The files as they were when `view_` last matched them; none before the first load.
    std::optional<ChainFileStamp> stamp_;
    SideBlockPool side_pool_;
    std::uint64_t generation_ = 0;
};

}  // namespace kov::node
