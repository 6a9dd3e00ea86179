#include <gtest/gtest.h>

#include "proof/field/goldilocks.h"
#include "spend/prove.h"
#include "statements.h"

namespace kov::spend {
namespace {

using test::outcome;

TEST(NoteCap, AllowsWhatIsLeftOfTheDay) {
    const struct {
        std::uint64_t note_value;
        NoteCap cap;
        std::uint64_t rate;
        std::uint64_t remaining;
    } cases[] = {
        {1'000'000, {}, 1000, 100'000},
        {99, {}, 1000, 9},
        {MAX_VALUE, {}, 1000, 1'844'674'407'370'955'161},
        {905'000, {7, 1'000'000, 95'000}, 1000, 5'000},
        {905'000, {6, 1'000'000, 95'000}, 1000, 90'500},
        {500'000, {7, 1'000'000, 500'000}, 1000, 0},
        {500, {7, 0, 500}, 1000, 50},
        {500, payment_cap(500, 7), 10000, 0},
        {MAX_VALUE, {7, MAX_VALUE, 1}, 10000, MAX_VALUE - 1},
    };
    for (const auto& [value, cap, rate, remaining] : cases) {
        EXPECT_TRUE(check_note_cap(value, cap, rate, 7, remaining)) << value;
        EXPECT_EQ(check_note_cap(value, cap, rate, 7, remaining + 1).error().debug_text(),
                  fmt::format("OverCap {{ allowed: {}, asked: {} }}", remaining, remaining + 1));
    }
    EXPECT_EQ(check_note_cap(10, {}, 1000, 7, 11).error().debug_text(), "Overdrawn");
    EXPECT_EQ(change_cap({9, MAX_VALUE - 1}, 5, 7), (NoteCap{7, 9, MAX_VALUE}));
}

TEST(SpendStatement, TheFirstBrokenRuleIsReported) {
    // Each fault is added to those before it, and belongs to an earlier check.
    const std::pair<void (*)(SpendStatement&), std::string_view> faults[] = {
        {[](SpendStatement& s) { copy_bytes(ByteSpan(s.auth_path[31]).last(8), le_bytes(proof::FIELD_ORDER)); },
         "hash is not a field element"},
        {[](SpendStatement& s) { ++s.pay_value, --s.change_value; },
         "spend exceeds the note cap: OverCap { allowed: 100000, asked: 100001 }"},
        {[](SpendStatement& s) { s.rate = 5000; }, "envelope is not a supported rate"},
        {[](SpendStatement& s) { s.change_owner = s.pay_owner; }, "change must return to the spender"},
        {[](SpendStatement& s) { s.spend_key.data()[31] ^= 1; }, "this key does not own the note"},
        {[](SpendStatement& s) { s.pay_value = s.note_value + 1, s.change_value = MAX_VALUE; },
         "spend does not conserve the note"},
        {[](SpendStatement& s) { s.position = 1ULL << 32; }, "spend position is outside the tree"},
        {[](SpendStatement& s) { s.auth_path.pop_back(); }, "spend path is not the note tree"},
    };
    SpendStatement statement = test::must(bench_spend()).statement;
    for (const auto& [add_fault, text] : faults) {
        add_fault(statement);
        EXPECT_EQ(outcome(prove_spend(statement)), text);
    }
}

TEST(SpendStatement, APaymentOfNothingFromAnOverdrawnWindowIsAnError) {
    EXPECT_EQ(outcome(prove_spend(spend_of(500, 0, RATE_TENTH, {1, 1000, 500}))),
              "spend exceeds the note cap: OverCap { allowed: 0, asked: 0 }");
}

}  // namespace
}  // namespace kov::spend
