#include "node/consensus/admission.h"

#include <gtest/gtest.h>

#include "base/json/json.h"
#include "funded_chain.h"
#include "node/consensus/emission.h"
#include "support/results.h"
#include "types/work.h"

namespace kov::node {
namespace {

using namespace test;
using types::Block;
using types::ChainNet;
using types::Mode;

constexpr std::uint64_t TEXT_FEE = 1'000;

/// A valid block with all that it is judged against, each open to change.
struct Trial {
    explicit Trial(const ChainView& view) : chain(view), spent(view.nullifiers()), sealers(view.sealers()) {
        // Lower than any real chain's, to keep the search short.
        context.work_bits = 9;
    }

    types::Tx& mint() { return block.transactions[0]; }
    types::Tx& spend() { return block.transactions[1]; }
    types::SealedText& text() { return block.texts[0]; }
    void pay(std::vector<types::CoinbaseNote> notes) { set_mint(block, std::move(notes)); }
    std::uint32_t achieved_bits() { return types::leading_zero_bits(to_array<32>(mint().zk_proof)); }

    void add_second_spend() {
        block.transactions.push_back(spend());
        block.transactions.back().inputs[0].nullifier = filled_with<types::Nullifier>(7);
    }

    /// Turns the text into one that the block carries whole.
    void inline_text(Bytes ciphertext) {
        text().body_hash = {};
        text().enc.ciphertext = std::move(ciphertext);
        while (!types::check_text_stamp(text())) ++text().stamp;
    }

    ChainView chain;
    NullifierSet spent;
    SealerSet sealers;
    ChainContext context{.parent = chain.tip(),
                         .spent_nullifiers = spent,
                         .note_tree = chain.note_tree(),
                         .sealers = sealers,
                         .chain_origin = chain.context().chain_origin,
                         .mint_index = chain.mint_count(),
                         .recent_roots = chain.context().recent_roots};
    AdmissionRules rules;
    std::uint64_t now = FAR_FUTURE;
    Sealer* stamper = &sealer(1);
    Block block;
};

/// When a case makes its change. All that follows it is done properly, so that only the one rule is broken.
enum Stage { Draft, Settled, Sealed };

struct Case {
    std::string_view verdict;
    Stage stage;
    void (*change)(Trial&);
};

void run(const ChainView& chain, const Block& draft, std::initializer_list<Case> cases, std::uint64_t text_fee = 0) {
    int row = 0;
    for (const Case& test : cases) {
        Trial trial(chain);
        trial.block = draft;
        trial.rules.media_rates->text_base = text_fee;
        if (test.stage == Draft) test.change(trial);
        settle(trial.block, trial.context);
        if (test.stage == Settled) test.change(trial);
        trial.block = trial.stamper->sealed(trial.block)->block();
        if (test.stage == Sealed) test.change(trial);
        EXPECT_EQ(outcome(admit_block(HashedBlock(trial.block), trial.context, trial.rules, trial.now)), test.verdict)
            << "row " << row;
        ++row;
    }
}

/// A mint with a host, a spend, and a text whose fee that spend pays.
Block full_block() {
    const FundedChain& funded = funded_chain();
    Block block = next_mined_block(funded.chain, sealer(1), filled_with(0x31));
    block.transactions.push_back(funded.spend);
    types::SealedText& text = block.texts.emplace_back(sample_text(1));
    text.fee_base = TEXT_FEE;
    text.fee_cm = funded.spend.outputs[0].cm;
    types::stamp_sealed_text(text);
    return block;
}

void run_on_full_block(std::initializer_list<Case> cases) {
    run(funded_chain().chain, full_block(), cases, TEXT_FEE);
}

void spoil_stamp(types::SealedText& text) {
    while (types::check_text_stamp(text)) ++text.stamp;
}

// clang-format off
TEST(Admission, HeaderRules) {
    run_on_full_block({
        {"ok", Draft, [](Trial&) {}},
        {"block net does not match this node", Draft, [](Trial& t) { t.rules.net = ChainNet::Testnet; }},
        {"block net does not match parent", Draft, [](Trial& t) { t.block.header.net = t.rules.net = ChainNet::Testnet; }},
        {"block is too large to move", Draft, [](Trial& t) { t.mint().outputs[0].enc.ciphertext.resize(3'750'000); }},
        {"ok", Draft, [](Trial& t) { t.rules.genesis_pin = filled_with<types::BlockId>(1); }},
        {"block time is outside the chain clock", Draft, [](Trial& t) { t.now = t.block.header.timestamp - 121; }},
        {"block time moves backward", Draft, [](Trial& t) { t.block.header.timestamp -= 61; }},
        {"block time jumps too far", Draft, [](Trial& t) { t.block.header.timestamp += 541; }},
        {"ok", Draft, [](Trial& t) { t.block.header.timestamp -= 60; }},
        {"day does not match the chain clock", Draft, [](Trial& t) { t.context.chain_origin = t.block.header.timestamp - 86'400; }},
        {"ok", Draft, [](Trial& t) { t.context.chain_origin = t.block.header.timestamp - 86'399; }},
        {"mode does not follow the parent", Draft, [](Trial& t) { t.block.header.mode = Mode::Open; }},
        {"tx root does not match the transactions", Settled, [](Trial& t) { t.block.header.tx_root[0] ^= 1; }},
        {"parent does not match the sealed tip", Draft, [](Trial& t) { t.block.header.parent_hash = {}; }},
        {"note root does not match the block", Settled, [](Trial& t) { t.block.header.state_root = t.chain.note_tree().root(); }},
    });
}

TEST(Admission, FirstBlockRules) {
    const ChainView empty;
    run(empty, next_mined_block(empty, sealer(1), filled_with(0x31)), {
        {"ok", Draft, [](Trial&) {}},
        {"this is not the pinned genesis", Draft, [](Trial& t) { t.rules.genesis_pin = filled_with<types::BlockId>(1); }},
        {"ok", Sealed, [](Trial& t) { t.rules.genesis_pin = types::block_id_hash(t.block); }},
        {"first block must be baseline", Draft, [](Trial& t) { t.block.header.mode = Mode::Open; }},
        {"first block day must be 0", Draft, [](Trial& t) { t.context.chain_origin = GENESIS_TIME - 90'000, t.block.header.day_index = 1; }},
        {"parent does not match the sealed tip", Draft, [](Trial& t) { t.block.header.parent_hash = filled_with<types::BlockId>(1); }},
        {"first sealer add must be the machine that stamped genesis", Draft, [](Trial& t) { t.block.sealer_adds = {sealer(2).offer()}; }},
        {"host pay does not match the sealer that stamped", Draft, [](Trial& t) { t.pay({t.block.coinbase[0], {1, filled_with(2), filled_with(1)}}); }},
    });
    run(empty, next_text_block(empty), {
        {"ok", Draft, [](Trial&) {}},
        {"text block cannot move the note root", Settled, [](Trial& t) { t.block.header.state_root = filled_with<types::NoteRoot>(1); }},
    });
}

TEST(Admission, TextBlockRules) {
    const ChainView& chain = funded_chain().chain;
    run(chain, next_text_block(chain), {
        {"ok", Draft, [](Trial& t) { t.context.work_bits = 0; }},
        {"text block is under one minute", Draft, [](Trial& t) { t.block.header.timestamp -= 1; }},
        {"a spend must sit in a mined block", Settled, [](Trial& t) { t.block.transactions = {funded_chain().spend}; }},
        {"double spend", Settled, [](Trial& t) { t.block.transactions = {funded_chain().spend, funded_chain().spend}; }},
        {"mint is missing the public note open", Settled, [](Trial& t) { t.block.transactions = {full_block().transactions[0]}; }},
        {"empty block", Sealed, [](Trial& t) { t.block.authority_seal = {}, t.block.sealer_revokes = {sealer(2).id()}; }},
        {"parent does not match the sealed tip", Draft, [](Trial& t) { t.block.header.parent_hash = {}; }},
        {"text block cannot move the note root", Settled, [](Trial& t) { t.block.header.state_root = funded_chain().spend.anchor; }},
        {"seal is not from a live sealer", Draft, [](Trial& t) { t.stamper = &sealer(3); }},
        {"media fee is missing from this mined block", Draft, [](Trial& t) { t.block.texts = {types::sealed_text_without_body(full_block().texts[0])}; }},
    });
}

TEST(Admission, SealerRules) {
    run_on_full_block({
        {"block has no seal", Sealed, [](Trial& t) { t.block.authority_seal = {}; }},
        {"seal refused: bad seal", Sealed, [](Trial& t) { t.block.authority_seal.pop_back(); }},
        {"seal refused: verify failed", Sealed, [](Trial& t) { t.block.header.nullifier_root[0] ^= 1; }},
        {"seal refused: xmss path retired", Sealed, [](Trial& t) {
            must(check_side_block(HashedBlock(t.block)));
            t.sealers.apply(*sealer(1).sealed_with_slh({}));
        }},
        {"seal is not from a live sealer", Draft, [](Trial& t) { t.stamper = &sealer(3); }},
        {"ok", Draft, [](Trial& t) { t.block.sealer_adds.assign(2, sealer(3).offer()), t.block.sealer_revokes = {sealer(2).id()}; }},
        {"too many sealer joins in this block", Draft, [](Trial& t) { t.block.sealer_adds.resize(33); }},
        {"sealer offer refused: sealer payout is missing", Draft, [](Trial& t) { t.block.sealer_adds.resize(32); }},
        {"sealer offer refused: verify failed", Draft, [](Trial& t) { t.block.sealer_adds.emplace_back(sealer(3).offer()).payout_owner[0] ^= 1; }},
        {"sealer offer refused: missing seal", Draft, [](Trial& t) { t.block.sealer_adds.emplace_back(sealer(3).offer()).offer_slh = {}; }},
        {"sealer offer refused: bad address hex", Draft, [](Trial& t) { t.block.sealer_adds.emplace_back(sealer(3).offer()).payout_addr = "KOVx"; }},
        {"sealer offer refused: payout is not this address", Draft, [](Trial& t) { t.block.sealer_adds.emplace_back(sealer(3).offer()).payout_addr = address_of(filled_with(9)); }},
        {"that sealer is already live", Draft, [](Trial& t) { t.block.sealer_adds = {sealer(2).offer()}; }},
        {"sealer set is full", Draft, [](Trial& t) {
            Block crowd;
            crowd.sealer_adds.resize(MAX_SEALERS);
            for (std::uint32_t i = 0; i < MAX_SEALERS; ++i) crowd.sealer_adds[i].slh_pk = concat(le_bytes(i), Bytes(44));
            t.sealers.apply(*sealer(1).sealed(crowd));
            EXPECT_EQ(t.sealers.live().size(), MAX_SEALERS);
            t.block.sealer_adds = {sealer(3).offer()};
        }},
        {"too many sealer removals in this block", Draft, [](Trial& t) { t.block.sealer_revokes.resize(33); }},
        {"a stamp cannot remove itself", Draft, [](Trial& t) { t.block.sealer_revokes = {sealer(1).id()}; }},
        {"revoke is not a live sealer", Draft, [](Trial& t) { t.block.sealer_revokes = {sealer(3).id()}; }},
        {"duplicate sealer revoke", Draft, [](Trial& t) { t.block.sealer_revokes.assign(32, sealer(2).id()); }},
        {"cannot add and remove the same sealer", Draft, [](Trial& t) {
            Block founding;
            founding.sealer_adds = {sealer(1).offer()};
            t.sealers = {};
            t.sealers.apply(*sealer(3).sealed(founding));
            t.block.sealer_adds = {sealer(3).offer()};
            t.block.sealer_revokes = {sealer(3).id()};
        }},
    });
}

TEST(Admission, TextRules) {
    run_on_full_block({
        {"too many texts in this block", Draft, [](Trial& t) { t.rules.text_cap = 1, t.block.texts.push_back(t.text()); }},
        {"too many text packs in this block", Draft, [](Trial& t) { t.block.text_packs.resize(1'025); }},
        {"text root does not match the entries", Settled, [](Trial& t) { t.block.text_packs.resize(1'024); }},
        {"text root does not match the entries", Sealed, [](Trial& t) { ++t.text().expires_at; }},
        {"media fee does not match the live schedule", Draft, [](Trial& t) { ++t.rules.media_rates->text_base; }},
        {"media fee does not match the live schedule", Draft, [](Trial& t) { t.text().media = types::MediaKind::Picture; }},
        {"ok", Draft, [](Trial& t) { ++t.rules.media_rates->text_base, t.text().enc.ciphertext = {}; }},
        {"media fee is missing from this mined block", Draft, [](Trial& t) { t.text().fee_cm = t.mint().outputs[0].cm, types::stamp_sealed_text(t.text()); }},
        {"drop commit is missing", Draft, [](Trial& t) { t.text().drop_commit = {}, types::stamp_sealed_text(t.text()); }},
        {"stamp refused", Draft, [](Trial& t) { spoil_stamp(t.text()); }},
        {"stamp refused", Sealed, [](Trial& t) { t.text().enc.ciphertext.push_back(0); }},
        {"ok", Draft, [](Trial& t) { t.inline_text({'K', 'O', '3', 0}); }},
        {"stamp refused", Draft, [](Trial& t) { t.inline_text({'K', 'O', '3', 0}), spoil_stamp(t.text()); }},
        {"text is not sealed with all three locks", Draft, [](Trial& t) { t.inline_text({'K', 'O', '2', 0}); }},
        {"ok", Draft, [](Trial& t) {
            t.rules = AdmissionRules::for_stored_blocks(ChainNet::Lab);
            t.block.text_packs.resize(4'096);
            spoil_stamp(t.text());
        }},
    });
}

TEST(Admission, SpendRules) {
    run_on_full_block({
        {"empty transaction", Draft, [](Trial& t) { t.block.transactions.emplace_back(); }},
        {"a mint block carries one mint", Draft, [](Trial& t) { t.block.transactions.push_back(t.mint()); }},
        {"too many spends in this block", Draft, [](Trial& t) { t.block.transactions.resize(10, t.spend()); }},
        {"double spend", Draft, [](Trial& t) { t.block.transactions.resize(9, t.spend()); }},
        {"too many spends in this block", Draft, [](Trial& t) { t.rules.spend_cap = 1, t.add_second_spend(); }},
        {"double spend", Draft, [](Trial& t) { t.spent.insert(t.spend().inputs[0].nullifier); }},
        {"spend proof does not bind the note", Draft, [](Trial& t) { t.spend().outputs.pop_back(); }},
        {"spend proof does not bind the note", Draft, [](Trial& t) { t.spend().inputs.emplace_back(); }},
        {"spend day does not match the block", Draft, [](Trial& t) { t.spend().day_index = 1; }},
        {"spend day does not match the block", Draft, [](Trial& t) { t.spend().mode = Mode::Open; }},
        {"spend is not against the sealed note root", Draft, [](Trial& t) { t.context.recent_roots = t.context.recent_roots.last(1); }},
        {"spend note is not a three-lock ciphertext", Draft, [](Trial& t) { t.spend().outputs[1].enc.ciphertext.pop_back(); }},
        {"note is already in the chain", Draft, [](Trial& t) { t.spend().outputs[1].cm = t.chain.note_tree().leaves()[0]; }},
        {"note is already in the chain", Draft, [](Trial& t) { t.add_second_spend(); }},
        {"bad auth path length", Draft, [](Trial& t) { t.spend().outputs[1].cm = filled_with<types::NoteCommitment>(0xFF); }},
        // The proof has passed before. None of these may be taken for it.
        {"ok", Draft, [](Trial&) {}},
        {"spend proof refused", Draft, [](Trial& t) { t.spend().zk_proof[10] ^= 1; }},
        {"spend proof does not match the block", Draft, [](Trial& t) { t.spend().anchor = t.chain.note_tree().root(); }},
        {"spend proof does not match the block day", Draft, [](Trial& t) {
            t.context.chain_origin = t.block.header.timestamp - 86'400;
            t.block.header.day_index = t.spend().day_index = 1;
        }},
        // Of two bad proofs the first is reported, though the second fails sooner.
        {"spend proof refused", Draft, [](Trial& t) {
            t.spend().zk_proof[t.spend().zk_proof.size() - 400] ^= 1;
            t.add_second_spend();
            types::Tx& second = t.block.transactions.back();
            second.outputs[0].cm = filled_with<types::NoteCommitment>(1);
            second.outputs[1].cm = filled_with<types::NoteCommitment>(2);
            second.zk_proof = {};
        }},
    });
}

TEST(Admission, MintRules) {
    run_on_full_block({
        {"difficulty is not in range", Settled, [](Trial& t) { t.context.work_bits = 0; }},
        {"difficulty is not in range", Settled, [](Trial& t) { t.context.work_bits = 65; }},
        {"mint is missing the public note open", Draft, [](Trial& t) { t.block.transactions = {t.spend()}; }},
        {"mint outputs do not match the public open", Draft, [](Trial& t) { t.block.coinbase = {}; }},
        {"mint outputs do not match the public open", Draft, [](Trial& t) { t.pay({t.block.coinbase[0], t.block.coinbase[1], {}}); }},
        {"mint amount is not the schedule", Draft, [](Trial& t) { t.pay({{500'000'000, filled_with(1), filled_with(2)}}); }},
        {"mint amount is not the schedule", Draft, [](Trial& t) { t.context.mint_index = 10'519'200; }},
        {"ok", Draft, [](Trial& t) { t.context.mint_index = 10'519'199; }},
        {"host pay does not match the sealer that stamped", Draft, [](Trial& t) { t.pay({t.block.coinbase[0]}); }},
        {"host pay does not match the sealer that stamped", Draft, [](Trial& t) { ++t.block.coinbase[1].value, t.pay(t.block.coinbase); }},
        {"host pay does not match the sealer that stamped", Draft, [](Trial& t) { t.stamper = &sealer(2); }},
        {"work does not pay the minted note", Draft, [](Trial& t) { t.block.work_commit = payout_id_of_owner(filled_with(9)); }},
        {"work hash does not match the mint", Settled, [](Trial& t) { ++t.block.work_nonce; }},
        {"work hash does not match the mint", Settled, [](Trial& t) { ++t.block.header.timestamp; }},
        {"work size does not match the chain pace", Draft, [](Trial& t) { t.block.work_bits = 10; }},
        {"ok", Draft, [](Trial& t) { t.block.work_bits = 9; }},
        {"ok", Settled, [](Trial& t) { t.context.work_bits = t.achieved_bits(); }},
        {"work does not meet difficulty", Settled, [](Trial& t) { t.context.work_bits = t.achieved_bits() + 1; }},
        {"duplicate note in the mint", Draft, [](Trial& t) { t.mint().outputs[1] = t.mint().outputs[0]; }},
        {"duplicate mint rho", Draft, [](Trial& t) { t.block.coinbase[1].rho = t.block.coinbase[0].rho, t.pay(t.block.coinbase); }},
        {"note is already in the chain", Draft, [](Trial& t) { t.pay({t.chain.tip()->block().coinbase[0], t.block.coinbase[1]}); }},
        {"mint commitment does not open to the scheduled amount", Draft, [](Trial& t) { t.block.coinbase[1].rho[0] ^= 1; }},
        {"mint note is not a three-lock ciphertext", Draft, [](Trial& t) { t.mint().outputs[1].enc.ciphertext[2] = '2'; }},
    });
}
// clang-format on

TEST(Admission, TheMintsNotesEnterTheTreeFirstWhereverTheMintStands) {
    ChainView chain = funded_chain().chain;
    Block block = full_block();
    block.texts = {};
    settle(block, chain.context());
    std::swap(block.transactions[0], block.transactions[1]);
    block.header.tx_root = types::compute_tx_root(block.transactions);
    const auto& [spend, mint] = std::tie(block.transactions[0].outputs, block.transactions[1].outputs);

    const SharedBlock sealed = sealer(1).sealed(block);
    EXPECT_EQ(must(admit_block(*sealed, chain.context(), {}, FAR_FUTURE)),
              (std::vector{mint[0].cm, mint[1].cm, spend[0].cm, spend[1].cm}));
    chain.advance(sealed);
    EXPECT_EQ(chain.note_tree().root(), block.header.state_root);
}

TEST(Admission, ASideBlockNeedsASoundSealAndMayBeExactlyAsLargeAsTheLimit) {
    Block block = next_text_block({});
    block.texts = {sample_text(1)};
    block.text_root = types::text_root_v2(block.texts);
    block = sealer(3).sealed(block)->block();

    // The seal does not cover a body. Each zero adds two characters, and a 10 in place of one adds a third.
    const std::size_t room = 7'500'000 - json::to_compact(block).size();
    Bytes& body = block.texts[0].enc.ciphertext;
    body.resize(body.size() + room / 2);
    if (room % 2 != 0) body.back() = 10;
    EXPECT_EQ(outcome(check_side_block(HashedBlock(block))), "ok");
    body[body.size() - 2] = 10;
    EXPECT_EQ(outcome(check_side_block(HashedBlock(block))), "block is too large to move");

    body = {};
    ++block.header.height;
    EXPECT_EQ(outcome(check_side_block(HashedBlock(block))), "seal refused: verify failed");
}

TEST(Admission, TheChainDayIsHeldAtBothEnds) {
    EXPECT_EQ(chain_day(1'000, 999), 0);
    EXPECT_EQ(chain_day(0, 5'662'223'999), 65'534);
    EXPECT_EQ(chain_day(0, 5'662'310'400), 65'535);
}

}  // namespace
}  // namespace kov::node
