#include "node/contract_lab/cases.h"

#include <algorithm>

#include "base/filled.h"
#include "node/consensus/emission.h"
#include "node/consensus/limits.h"
#include "node/consensus/verified.h"
#include "node/contract_lab/fixtures.h"
#include "node/lab_authority.h"
#include "spend/sample.h"

namespace kov::node {

using types::Block;
using types::Mode;

namespace {

/// How many mints pay the opening amount, and how many come before the tail. Like every figure that a case expects,
/// they are written out here, apart from the rule that they test.
constexpr std::uint64_t FIRST_ERA_MINTS = 10'519'200;
constexpr std::uint64_t FIRST_TAIL_INDEX = 5 * FIRST_ERA_MINTS;
constexpr std::uint64_t FIRST_TAIL_MINT = 95'000'000;
constexpr std::uint64_t TX_FEE_BASE = 0;
/// More than a real proof and two real notes take together.
constexpr std::size_t FULL_SPEND_BYTES = 200'000;

struct Finding {
    bool ok;
    std::string detail;
};

struct NamedCase {
    std::string_view name;
    Finding finding;
};

Finding expect_admitted(const Result<void>& answer) {
    return answer ? Finding{true, "admitted"} : Finding{false, answer.error().message()};
}

Finding expect_refused(const Result<void>& answer, std::string_view needle) {
    if (answer) return {false, "admitted, should have refused"};
    return {answer.error().message().contains(needle), answer.error().message()};
}

/// States `rule` when all of the evidence bears it out, and else tells what went against it.
Finding shown_by(std::string rule, std::initializer_list<Finding> evidence) {
    const auto against = std::ranges::find(evidence, false, &Finding::ok);
    return against == evidence.end() ? Finding{true, std::move(rule)} : *against;
}

Block sealed(Block block) {
    lab_seal_block(block);
    return block;
}

/// The chain that a case's block is to follow. It holds no notes.
struct Setting {
    std::optional<Block> parent{};
    NullifierSet spent{};
    SealerSet sealers{};
};

/// Puts blocks before a contract.
class Trial {
public:
    explicit Trial(const AdmissionContract& contract) : contract_(contract) {}

    Result<void> admit(Block block, const Setting& setting = {}) const {
        const SharedBlock parent = setting.parent ? share_block(*setting.parent) : nullptr;
        const crypto::NoteTree no_notes;
        const ChainContext chain{
            .parent = parent.get(),
            .spent_nullifiers = setting.spent,
            .note_tree = no_notes,
            .sealers = setting.sealers,
            .work_bits = types::is_mined(block) ? LAB_WORK_BITS : types::MIN_WORK_BITS,
            .chain_origin = lab_genesis_block().header.timestamp,
        };
        const auto rules = AdmissionRules::for_new_blocks(types::ChainNet::Lab, LAUNCH_TRAFFIC_CAPS, {});
        KOV_TRY(contract_(HashedBlock(std::move(block)), chain, rules, platform::unix_now()));
        return {};
    }

    Result<void> admit_child(Mode mode, std::uint16_t day) const {
        const Block genesis = sealed(lab_genesis_block());
        Block child = lab_child_block(genesis);
        child.header.mode = mode;
        child.header.day_index = day;
        return admit(sealed(std::move(child)), {.parent = genesis});
    }

    Result<void> admit_mined(Mode mode, const types::EncryptedNote& note = lab_note(),
                             const std::optional<types::Tx>& spend = std::nullopt) const {
        Block block = lab_genesis_block();
        block.header.mode = mode;
        return admit(sealed(lab_mined_block(std::move(block), note, spend)));
    }

    /// In an unsealed text block.
    Result<void> admit_unmined(std::vector<types::Tx> transactions, const Setting& setting = {}) const {
        Block block = lab_genesis_block();
        block.transactions = std::move(transactions);
        return admit(std::move(block), setting);
    }

private:
    const AdmissionContract& contract_;
};

Finding mismatched_spend(const Trial& trial, Mode mode, std::uint16_t day) {
    return expect_refused(trial.admit_mined(Mode::Baseline, lab_note(), lab_spend_tx(mode, day)), "spend day");
}

Finding wrong_mint_amount(const Trial& trial) {
    Block block = lab_mined_block(lab_genesis_block());
    set_mint_value(block, LAB_OPENING_MINT + 1);
    return expect_refused(trial.admit(sealed(std::move(block))), "schedule");
}

Finding classical_note(const Trial& trial) {
    types::EncryptedNote note = lab_note();
    note.ciphertext = to_bytes(bytes_of("note"));
    return expect_refused(trial.admit_mined(Mode::Baseline, note), "three-lock");
}

Finding double_spend(const Trial& trial) {
    types::Tx spend = lab_spend_tx(Mode::Baseline, 0);
    spend.outputs.clear();
    spend.anchor = {};
    return expect_refused(trial.admit_unmined({spend}, {.spent = {spend.inputs.front().nullifier}}), "double spend");
}

Finding nullifier_binds_commitment() {
    const auto nullifier_of = [](std::uint64_t value) {
        const Bytes32 key = filled_with(0x03), rho = filled_with(0x04), owner = filled_with(0x01);
        return crypto::nullifier_hash(key, rho, crypto::note_commitment_hash(value, owner, rho, 0, 0, 0));
    };
    if (nullifier_of(1) == nullifier_of(2)) return {false, "nullifiers collided"};
    return {true, "same sk and rho, different cm, different nf"};
}

Finding expect_figure(std::string_view label, std::uint64_t figure, std::uint64_t expected) {
    return {figure == expected, fmt::format("{}={}", label, figure)};
}

/// A transaction has no field for a fee, so a fee could only be value that goes in and does not come out.
Result<void> check_payment_leaving(std::uint64_t fee) {
    spend::SpendStatement payment = KOV_TRY(spend::bench_spend()).statement;
    payment.change_value = payment.note_value - payment.pay_value - fee;
    return spend::check_spend_statement(payment);
}

Finding payment_fee() {
    return shown_by(fmt::format("TX_FEE_BASE={}", TX_FEE_BASE),
                    {expect_admitted(check_payment_leaving(TX_FEE_BASE)),
                     expect_refused(check_payment_leaving(TX_FEE_BASE + 1), "does not conserve")});
}

Result<void> check_baseline_cap(std::uint64_t note_value, const spend::NoteCap& cap, std::uint64_t payment) {
    const auto verdict = spend::check_note_cap(note_value, cap, envelope_rate(Mode::Baseline), cap.day, payment);
    if (!verdict) return fail("{}", verdict.error().debug_text());
    return {};
}

Finding leftover_window() {
    const spend::NoteCap change = spend::change_cap({.base = 1'000'000}, 60'000, 1);
    return shown_by("40_000 leftover fits, 40_001 does not",
                    {expect_admitted(check_baseline_cap(940'000, change, 40'000)),
                     expect_refused(check_baseline_cap(940'000, change, 40'001), "OverCap")});
}

Finding same_day_hop() {
    return expect_refused(check_baseline_cap(100'000, spend::payment_cap(100'000, 1), 1), "allowed: 0");
}

Finding no_faucet(const Trial& trial) {
    Block block = lab_genesis_block();
    block.transactions = lab_mined_block(block).transactions;
    return shown_by("free mint is refused. coins come from mining",
                    {expect_refused(trial.admit(sealed(std::move(block))), "mint is missing")});
}

Finding first_mint_after_an_era_of_text_blocks(const Trial& trial) {
    Block parent = lab_genesis_block();
    parent.header.height = FIRST_ERA_MINTS;
    lab_seal_block(parent);
    const Block block = sealed(lab_mined_block(lab_child_block(parent)));
    return shown_by("pay follows mint count. empty blocks do not skip eras",
                    {expect_admitted(trial.admit(block, {.parent = parent}))});
}

Finding launch_spends_fit(const Trial& trial) {
    const std::uint32_t cap = LAUNCH_TRAFFIC_CAPS.spend_txs;
    const types::Tx bare = lab_spend_tx(Mode::Baseline, 0);
    types::Tx full = bare;
    full.zk_proof.assign(FULL_SPEND_BYTES, 0xff);
    // Size and count are judged before nullifiers, so a block that gets as far as those has passed both.
    return shown_by(fmt::format("spends={} max_block={}", cap, MAX_BLOCK_JSON_BYTES),
                    {expect_refused(trial.admit_unmined(std::vector(cap, full)), "double spend"),
                     expect_refused(trial.admit_unmined(std::vector(cap + 1, bare)), "too many spends")});
}

Finding sealer_removal(const Trial& trial) {
    types::SealerAdd second;
    second.slh_pk.assign(crypto::SLH_PUBLIC_KEY_BYTES, 0x05);
    const types::SovereignId second_id = types::sovereign_id_hash(second.xmss_root, second.slh_pk);
    Block genesis = lab_genesis_block();
    genesis.sealer_adds.push_back(second);
    Setting chain{.parent = sealed(std::move(genesis))};
    chain.sealers.apply(HashedBlock(*chain.parent));

    Block removal = lab_child_block(*chain.parent);
    removal.sealer_revokes.push_back(second_id);
    lab_seal_block(removal);
    SealerSet after = chain.sealers;
    after.apply(HashedBlock(removal));
    return shown_by("a live stamp can drop another sealer. lab genesis pin is open.",
                    {expect_admitted(trial.admit(removal, chain)),
                     {!after.contains(second_id), "the sealer is still live"},
                     expect_admitted(trial.admit(sealed(lab_genesis_block())))});
}

std::vector<NamedCase> try_cases(const Trial& trial) {
    return {
        {"open-header-cannot-skip-envelope", expect_refused(trial.admit_mined(Mode::Open), "baseline")},
        {"new-cap-day-too-soon",
         expect_refused(trial.admit_child(Mode::Baseline, 1), "day does not match the chain clock")},
        {"child-cannot-stamp-open", expect_refused(trial.admit_child(Mode::Open, 0), "mode does not follow")},
        {"same-clock-day-admitted", expect_admitted(trial.admit_child(Mode::Baseline, 0))},
        {"spend-day-must-match-header", mismatched_spend(trial, Mode::Baseline, 1)},
        {"spend-mode-must-match-header", mismatched_spend(trial, Mode::Open, 0)},
        {"scheduled-mint-admitted", expect_admitted(trial.admit_mined(Mode::Baseline))},
        {"wrong-mint-amount-refused", wrong_mint_amount(trial)},
        {"classical-note-refused", classical_note(trial)},
        {"unbound-spend-refused",
         expect_refused(trial.admit_unmined({lab_spend_tx(Mode::Baseline, 0)}), "mined block")},
        {"second-nullifier-is-double-spend", double_spend(trial)},
        {"nullifier-binds-commitment", nullifier_binds_commitment()},
        {"baseline-envelope-is-10-percent", expect_figure("bps", envelope_rate(Mode::Baseline), 1'000)},
        {"open-envelope-is-100-percent", expect_figure("bps", envelope_rate(Mode::Open), 10'000)},
        {"payment-fee-is-zero", payment_fee()},
        {"leftover-window-after-60k", leftover_window()},
        {"received-note-cannot-hop-same-day", same_day_hop()},
        {"opening-mint-is-five-tokens", expect_figure("mint", split_mint(0, false).miner, LAB_OPENING_MINT)},
        {"tail-starts-after-five-eras",
         expect_figure("first tail mint", split_mint(FIRST_TAIL_INDEX, false).miner, FIRST_TAIL_MINT)},
        {"no-faucet", no_faucet(trial)},
        {"mint-index-not-height", first_mint_after_an_era_of_text_blocks(trial)},
        {"launch-spends-fit-the-link", launch_spends_fit(trial)},
        {"sealer-can-be-removed", sealer_removal(trial)},
    };
}

}  // namespace

LabReport run_contract_lab_cases(const AdmissionContract& contract) {
    LabReport report;
    for (const auto& [name, finding] : try_cases(Trial(contract))) {
        report.cases.push_back({std::string(name), finding.ok, finding.detail});
    }
    report.ok = std::ranges::all_of(report.cases, &LabCase::ok);
    report.at = platform::unix_now();
    return report;
}

}  // namespace kov::node
