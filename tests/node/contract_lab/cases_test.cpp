#include "node/contract_lab/cases.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace kov::node {
namespace {

using Verdict = Result<std::vector<types::NoteCommitment>>;

/// One "name: detail" for each case that fails when `spoil` has had its way with the real contract's verdicts.
std::string failures_under(const std::function<Verdict(Verdict)>& spoil) {
    const LabReport report = run_contract_lab_cases([&](const auto&... input) { return spoil(admit_block(input...)); });
    std::vector<std::string> failures;
    for (const LabCase& result : report.cases) {
        if (!result.ok) failures.push_back(result.name + ": " + result.detail);
    }
    EXPECT_EQ(report.ok, failures.empty());
    return join(failures, "\n");
}

TEST(LabCases, NoticeEachRuleThatIsSwitchedOff) {
    const std::pair<std::string_view, std::vector<std::string>> rows[] = {
        {"no such rule", {}},
        {"first block must be baseline", {"open-header-cannot-skip-envelope"}},
        {"day does not match the chain clock", {"new-cap-day-too-soon"}},
        {"mode does not follow the parent", {"child-cannot-stamp-open"}},
        {"spend day does not match the block", {"spend-day-must-match-header", "spend-mode-must-match-header"}},
        {"mint amount is not the schedule", {"wrong-mint-amount-refused"}},
        {"mint note is not a three-lock ciphertext", {"classical-note-refused"}},
        {"a spend must sit in a mined block", {"unbound-spend-refused"}},
        {"double spend", {"second-nullifier-is-double-spend", "launch-spends-fit-the-link"}},
        {"mint is missing the public note open", {"no-faucet"}},
        {"too many spends in this block", {"launch-spends-fit-the-link"}},
    };
    for (auto [rule, expected] : rows) {
        for (std::string& name : expected) name += ": admitted, should have refused";
        const auto waive = [refusal = rule](Verdict verdict) {
            return !verdict && verdict.error().message() == refusal ? Verdict{} : verdict;
        };
        EXPECT_EQ(failures_under(waive), join(expected, "\n")) << rule;
    }
}

TEST(LabCases, NoticeAContractThatAdmitsNothing) {
    EXPECT_EQ(failures_under([](Verdict verdict) { return verdict ? Verdict(fail("no")) : verdict; }),
              "same-clock-day-admitted: no\n"
              "scheduled-mint-admitted: no\n"
              "mint-index-not-height: no\n"
              "sealer-can-be-removed: no");
}

TEST(LabCases, NoticeARefusalForAnotherReason) {
    const auto reword = [](Verdict verdict) {
        return !verdict && verdict.error().message().contains("three-lock") ? Verdict(fail("Three-Lock")) : verdict;
    };
    EXPECT_EQ(failures_under(reword), "classical-note-refused: Three-Lock");
}

}  // namespace
}  // namespace kov::node
