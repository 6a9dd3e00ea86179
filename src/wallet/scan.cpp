#include "wallet/scan.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/arithmetic.h"
#include "base/parallel.h"
#include "crypto/note_commitment.h"
#include "wallet/invoice.h"
#include "wallet/note.h"

namespace kov::wallet {
namespace {

/// An output that may be the wallet's.
struct Candidate {
    const types::Output* output;
    BlockStamp block;
    /// Rises along the chain.
    std::size_t rank;
};

struct Candidates {
    /// Payments, and mints to the wallet's owner: only a trial can tell.
    std::vector<Candidate> open;
    /// The change of each spend, under its nullifier. It is worth a trial once the spent note proves to be ours.
    std::unordered_map<types::Nullifier, Candidate> change;
};

Candidates find_candidates(std::span<const node::SharedBlock> blocks, const types::OwnerTag& owner) {
    Candidates found;
    std::size_t rank = 0;
    for (const node::SharedBlock& shared : blocks) {
        const types::Block& block = shared->block();
        const BlockStamp stamp{block.header.height, block.header.timestamp};
        for (const types::Tx& tx : block.transactions) {
            for (std::size_t i = 0; i < tx.outputs.size(); ++i) {
                const Candidate candidate{&tx.outputs[i], stamp, rank++};
                if (tx.inputs.empty()) {
                    if (block.coinbase.at(i).owner == owner) found.open.push_back(candidate);
                } else if (i == 0) {
                    found.open.push_back(candidate);
                } else {
                    found.change.emplace(tx.inputs.front().nullifier, candidate);
                }
            }
        }
    }
    return found;
}

std::optional<WalletNote> try_candidate(const WalletKeyMaterial& material, const Candidate& candidate) {
    const auto plain = open_note_for_wallet(material, *candidate.output);
    if (!plain) return std::nullopt;
    return WalletNote{
        .value = plain->value,
        .rho = plain->rho,
        .cap = plain->cap,
        .cm = candidate.output->cm,
        .nullifier = crypto::nullifier_hash(material.spend_sk.array(), plain->rho, candidate.output->cm),
        .invoice = invoice_of_memo(plain->memo),
        .received = candidate.block,
    };
}

}  // namespace

Holdings holdings_of(std::span<const WalletNote> notes) {
    Holdings holdings;
    for (const WalletNote& note : notes) {
        if (note.spent) continue;
        holdings.balance = saturating_add(holdings.balance, note.value);
        holdings.unspent_notes += 1;
        holdings.largest_note = std::max(holdings.largest_note, note.value);
    }
    return holdings;
}

std::string scan_report_line(std::string_view slot, const Holdings& holdings) {
    return fmt::format("scan ok slot={} notes={} balance={}", slot, holdings.unspent_notes, holdings.balance);
}

std::size_t NoteScanner::update(const WalletKeyMaterial& material, std::span<const node::SharedBlock> chain) {
    const auto withdrawn = rewind_to_fork(chain);
    const std::size_t known = notes_.size();
    scan(material, chain.subspan(scanned_.size()));
    const auto is_new = [&withdrawn](const WalletNote& note) { return !withdrawn.contains(note.cm); };
    return static_cast<std::size_t>(std::ranges::count_if(notes().subspan(known), is_new));
}

std::unordered_set<types::NoteCommitment> NoteScanner::rewind_to_fork(std::span<const node::SharedBlock> chain) {
    // An id covers its parent's, so the first one that agrees vouches for all before it.
    std::size_t shared = std::min(scanned_.size(), chain.size());
    while (shared > 0 && scanned_[shared - 1] != chain[shared - 1]->id()) --shared;
    if (shared == scanned_.size()) return {};

    scanned_.resize(shared);
    std::unordered_set<types::NoteCommitment> withdrawn;
    for (; !notes_.empty() && notes_.back().received.height > shared; notes_.pop_back()) {
        withdrawn.insert(notes_.back().cm);
        index_by_nullifier_.erase(notes_.back().nullifier);
    }
    for (WalletNote& note : notes_) {
        if (note.spent && note.spent->height > shared) note.spent.reset();
    }
    return withdrawn;
}

void NoteScanner::scan(const WalletKeyMaterial& material, std::span<const node::SharedBlock> blocks) {
    Candidates candidates = find_candidates(blocks, material.spend_owner);
    const auto mark_spent = [&candidates](WalletNote& note, const Candidate& change) {
        note.spent = change.block;
        candidates.open.push_back(change);
    };
    for (const auto& [nullifier, change] : candidates.change) {
        const auto known = index_by_nullifier_.find(nullifier);
        if (known != index_by_nullifier_.end()) mark_spent(notes_[known->second], change);
    }

    // Each round finds the change of the notes that the round before it found.
    std::map<std::size_t, WalletNote> found_by_rank;
    while (!candidates.open.empty()) {
        const std::vector<Candidate> round = std::exchange(candidates.open, {});
        std::vector<std::optional<WalletNote>> opened(round.size());
        parallel_for(round.size(), [&](std::size_t i) { opened[i] = try_candidate(material, round[i]); });
        for (std::size_t i = 0; i < round.size(); ++i) {
            if (!opened[i]) continue;
            const auto change = candidates.change.extract(opened[i]->nullifier);
            if (change) mark_spent(*opened[i], change.mapped());
            found_by_rank.emplace(round[i].rank, *std::move(opened[i]));
        }
    }

    for (auto& [rank, note] : found_by_rank) {
        if (index_by_nullifier_.emplace(note.nullifier, notes_.size()).second) notes_.push_back(std::move(note));
    }
    for (const node::SharedBlock& block : blocks) scanned_.push_back(block->id());
}

}  // namespace kov::wallet
